; Reads a number from a device's reply, adds one and sends it back: the
; device answers "COUNT=nnnnn" to "READ"; the program sends "SET nnnnn+1"
; as text and the same value as two raw bytes, high byte first.

MEM "COUNT"
WMEM "REPLY"
WMEM "TEXT"

INRST
SEND "READ#13_"
WWAITW "#5,COUNT=%"
GOTO "GOT"
GOTO "NOREPLY"

LABEL "GOT"
; the rest of the line has come when the device falls silent
WAIT "3"
SETINCR "REPLY"
CNVWN "REPLY,COUNT"
ADDM "COUNT,#1"
CNVNW "COUNT,TEXT"
SEND "SET "
SENDWM "TEXT"
SEND "#13_"
SENDM "COUNT,A"
END "0"

LABEL "NOREPLY"
DISP "#27_[31mthe device does not answer#13_#10_"
END "1"
