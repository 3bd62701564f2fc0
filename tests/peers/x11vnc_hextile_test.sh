# x11vnc session, encodings 5
exec bash "$(dirname "$0")/vnc_session.sh" "$1" 5 99.9
