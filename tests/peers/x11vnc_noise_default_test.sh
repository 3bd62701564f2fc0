# A screen of noise, sent as one rectangle larger than the receive buffer, encodings default
NOISE=1 exec bash "$(dirname "$0")/vnc_session.sh" "$1" default 99
