# Fault: the server sends far more than its messages announce (2 MB of stray bytes after a cut text, then a 6 MB cut text): the session goes on, the next update is decoded, memory stays bounded.
# No crash, no hang: fault_run.py checks the exit code, the time limit and the exact lines.
exec /usr/bin/python3 "$(dirname "$0")/fault_run.py" flood "$1"
