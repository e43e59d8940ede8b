; A logger for a service: everything COM1 receives goes to LINE.LOG until
; PELIOTRE is stopped. Run it with
;   peliotre --headless --keep-running --com1 /dev/ttyUSB0 --com2 none LOGGER
; (docs/unattended.md has the systemd unit). A stop closes LINE.LOG in order.

FILDNST "LINE.LOG,A"
LABEL "AGAIN"
WAIT "60"
GOTO "AGAIN"
GOTO "AGAIN"
END "0"
