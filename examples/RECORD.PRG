; Takes the values out of a sensor's reply such as T=0234;H=056 (the
; temperature in tenths of a degree, the humidity in percent), keeps the
; last eight temperatures, and says which limits are crossed.
; Here the reply is set by the program; on a line SETINWM would fill it.

MEM "TEMP"
MEM "HUMID"
MEM "DEGREES"
MEM "TENTHS"
MEM "FLAGS"
MEM "NOTHING,stays 0"
WMEM "REPLY"
WMEM "FIELD"
WMEM "TEXT"
WMEM "CELL"
WMEM "HISTORY,eight fields of 32 bytes"
WMEM "BITS"

MOVWM "REPLY,,'T=0234;H=056',,"
; A reply is T= with four digits, then ;H= with three, and nothing more.
TESTWM "'T=%%%%;H=%%%',REPLY"
GOTO "BAD"

; The temperature: the reply cut after its 6th character.
MOVWM "FIELD,,REPLY,,"
CNVCW "NOTHING,FIELD,L,#7"
CNVWN "FIELD,TEMP"
; The humidity: characters 10 to 12, one by one.
MOVWM "FIELD,,REPLY,#10"
MOVWM "FIELD,#2,REPLY,#11"
MOVWM "FIELD,#3,REPLY,#12"
CNVWN "FIELD,HUMID"

; 234 tenths read as 23.4
DIVM "TEMP,#10,DEGREES,TENTHS"
CNVNW "DEGREES,TEXT"
MOVWM "CELL,,'.',,"
ADDWM "TEXT,CELL"
CNVNW "TENTHS,CELL"
ADDWM "TEXT,CELL"
MOVWM "CELL,,' C',,"
ADDWM "TEXT,CELL"

; The newest temperature goes into field 1, the oldest drops out of field 8.
DVWM "HISTORY,#11,HISTORY"
DVWM "HISTORY,#1,TEXT,#1"
PRINTWM "TEXT"

; Bit 0: 30 degrees or more; bit 1: humidity of 60 percent or more.
SETM "FLAGS,#0"
IFM "DEGREES,#30,AE"
MEMOR "FLAGS,#1"
IFM "HUMID,#60,AE"
MEMOR "FLAGS,#2"
BCNVCW "FLAGS,BITS"
FZCMP "BITS,#16"
GOTO "COOL"
GOTO "HOT"
DISP "(the flag text is damaged)#13_#10_"
END "0"

LABEL "COOL"
DISP "below 30 degrees#13_#10_"
GOTO "HUMIDITY"
LABEL "HOT"
DISP "30 degrees or more#13_#10_"
LABEL "HUMIDITY"
FZCMP "BITS,#15"
END "1"
DISP "humid#13_#10_"
END "1"

LABEL "BAD"
DISP "not a reply: "
PRINTWM "REPLY"
END "0"
