# x11vnc session, encodings 1,0 -rfbversion 3.3
exec bash "$(dirname "$0")/vnc_session.sh" "$1" 1,0 99.9 -rfbversion 3.3
