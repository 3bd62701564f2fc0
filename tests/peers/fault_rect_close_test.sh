# Fault: the server closes in the middle of a Raw rectangle: "Server has closed the session"; no decoder error.
# No crash, no hang: fault_run.py checks the exit code, the time limit and the exact lines.
exec /usr/bin/python3 "$(dirname "$0")/fault_run.py" rect-close "$1"
