# Fault: a host name that does not resolve (.invalid): "Could not create a connection" as a message box and a status line.
# No crash, no hang: fault_run.py checks the exit code, the time limit and the exact lines.
exec /usr/bin/python3 "$(dirname "$0")/fault_run.py" unresolvable "$1"
