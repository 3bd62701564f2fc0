# x11vnc session, encodings 6
exec bash "$(dirname "$0")/vnc_session.sh" "$1" 6 99.9
