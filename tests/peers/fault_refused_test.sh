# Fault: connection refused (nobody listens on the port): "Could not create a connection" as a message box and a status line.
# No crash, no hang: fault_run.py checks the exit code, the time limit and the exact lines.
exec /usr/bin/python3 "$(dirname "$0")/fault_run.py" refused "$1"
