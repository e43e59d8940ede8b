; Logs in to a host: wakes it with a line, answers its login prompt and
; sends back the session line that the host shows before its shell prompt.
; A host that stays silent for 5 seconds takes the time-out branch.

WMEM "SESSION"

SEND "hello#13_"
WAITW "#5,login: "
GOTO "LOGIN"
GOTO "TIMEOUT"

LABEL "LOGIN"
INRST
SEND "guest#13_"
; the reply ends with the shell prompt "guest:~$ "; the line before it
; is the session line
WAITW "#5,:~$ "
GOTO "PROMPT"
GOTO "TIMEOUT"

LABEL "PROMPT"
SETINCR "SESSION"
SEND "echo "
SENDWM "SESSION"
SEND "#13_"
WAITW "#5,bye"
GOTO "DONE"
GOTO "TIMEOUT"

LABEL "DONE"
SEND "logout#13_"
END "1"

LABEL "TIMEOUT"
SEND "timeout#13_"
END "1"
