; An unattended session: run it with
;   peliotre --headless --com1 /dev/ttyUSB0 UNATTEND
; It logs in, captures everything the host sends into CAPTURE.TXT, sends
; the lines of COMMANDS.TXT one by one, stamps the capture after each
; reply, and ends PELIOTRE itself, so cron or systemd see it exit.
; The host asks "login: " and "Password: " and prompts with "host> ".

WMEM "LINE"
WMEM "STAMP"
TIMEM "NOW"
MEM "LEN"

FILDNST "CAPTURE.TXT,A"
SEND "#13_"
WAITW "#10,login: "
GOTO "USER"
GOTO "QUIT"
LABEL "USER"
INRST
SEND "guest#13_"
WAITW "#10,Password: "
GOTO "PASS"
GOTO "QUIT"
LABEL "PASS"
INRST
SEND "secret#13_"
WAITW "#10,host> "
GOTO "IN"
GOTO "QUIT"

; One command per line of COMMANDS.TXT; an empty text is its end.
LABEL "IN"
INRST
FILUPST "COMMANDS.TXT"
LABEL "NEXT"
FILRDWM "LINE"
LENWM "LEN,LINE"
SWITCH "00,LEN"
SWGOTO "00"
GOTO "SENDIT"
GOTO "QUIT"
LABEL "SENDIT"
SENDWM "LINE"
SEND "#13_"
WAITW "#30,host> "
GOTO "STAMP"
GOTO "QUIT"
LABEL "STAMP"
INRST
SETTIME "NOW"
WSTIME "STAMP,NOW,YMDHIS"
FILWRTWM "STAMP"
GOTO "NEXT"

; Whatever happened, the files are closed and PELIOTRE ends.
LABEL "QUIT"
FILUPEND
FILDNEND
CLOSE
END "0"
