# Fault: the server stops sending after one update: the viewer stays responsive; Disconnect (command 40163, confirmed) closes the connection and the program quits cleanly.
# No crash, no hang: fault_run.py checks the exit code, the time limit and the exact lines.
exec /usr/bin/python3 "$(dirname "$0")/fault_run.py" stall "$1"
