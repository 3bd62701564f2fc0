# x11vnc session, encodings 16
exec bash "$(dirname "$0")/vnc_session.sh" "$1" 16 99.9
