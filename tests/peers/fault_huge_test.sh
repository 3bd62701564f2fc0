# Fault: a framebuffer of 65535 x 65535 and 400 resize messages between huge and small sizes: memory stays bounded, the program keeps running and decodes the last update.
# No crash, no hang: fault_run.py checks the exit code, the time limit and the exact lines.
exec /usr/bin/python3 "$(dirname "$0")/fault_run.py" huge "$1"
