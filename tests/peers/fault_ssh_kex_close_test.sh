# Fault: the SSH server closes in the middle of the key exchange (fake server: identification, KEXINIT, then close): "Server has closed the session".
# No crash, no hang: fault_run.py checks the exit code, the time limit and the exact lines.
exec /usr/bin/python3 "$(dirname "$0")/fault_run.py" ssh-kex-close "$1"
