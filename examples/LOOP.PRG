; Runs a control-flow loop until a key is typed.
; Switch 00 keeps the loop going; the key interrupt K ends it.

INTSET "STOP,K"
SWITCH "00,#1"
LABEL "LOOP"
GOSUB "TICK"
SWGOTO "00"
GOTO "LOOP"
END "0"

; A subroutine: nothing to do yet but come back.
LABEL "TICK"
RETURN

LABEL "STOP"
END "1"
