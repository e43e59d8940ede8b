; Dials a number through a Hayes modem on COM1 and tries again, up to
; three times, when the modem does not connect within 45 seconds (a busy
; line, no carrier). Online, the connect speed is shown and the program ends.

MEM "TRIES"
WMEM "SPEED"

SETM "TRIES,#0"
LABEL "DIAL"
ADDM "TRIES,#1"
INRST
SEND "ATZ#13_"
WAITW "#3,OK"
GOTO "READY"
GOTO "NOMODEM"

LABEL "READY"
INRST
SEND "ATDT5551234#13_"
; CONNECT followed by digits, as "CONNECT 9600"
WWAITW "#45,CONNECT %"
GOTO "ONLINE"
; no connect: hang up, wait a moment and try again
DISCNT
IFM "TRIES,#3,B"
GOTO "DIAL"
DISP "#27_[31mno connection after three tries#13_#10_"
END "0"

LABEL "ONLINE"
WAIT "2"
SETINCR "SPEED"
DISP "#27_[32mOnline: "
PRINTWM "SPEED"
END "1"

LABEL "NOMODEM"
DISP "#27_[31mthe modem does not answer#13_#10_"
END "0"
