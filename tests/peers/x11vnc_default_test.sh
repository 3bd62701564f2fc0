# x11vnc session, encodings default
exec bash "$(dirname "$0")/vnc_session.sh" "$1" default 99.9
