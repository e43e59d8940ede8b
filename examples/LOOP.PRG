; A loop that does its work once a second until a key is typed: the
; template for a program that polls. TIME waits without using the
; processor, and the terminal keeps receiving and drawing meanwhile.
; Switch 00 keeps the loop going; the key interrupt K ends it.

INTSET "STOP,K"
SWITCH "00,#1"
LABEL "LOOP"
GOSUB "TICK"
SWGOTO "00"
GOTO "LOOP"
END "0"

; The work of one round: nothing yet but the wait of a second.
LABEL "TICK"
TIME "1"
RETURN

LABEL "STOP"
INKEYRST
END "1"
