; Counts from 1 to 12 and shows each number with its square and the
; running total of the squares, lined up in columns.

MEM "COUNT"
MEM "SQUARE"
MEM "TOTAL"
WMEM "LINE,the line being built"
WMEM "CELL,one column"

SETM "COUNT,#1"
LABEL "NEXT"
SETM "SQUARE,COUNT"
MULM "SQUARE,COUNT"
ADDM "TOTAL,SQUARE"
; The count in three places, the square in five, then the total.
CNVNW "COUNT,LINE,3"
MOVWM "CELL,,'  ',,"
ADDWM "LINE,CELL"
CNVNW "SQUARE,CELL,5"
ADDWM "LINE,CELL"
MOVWM "CELL,,'  total ',,"
ADDWM "LINE,CELL"
CNVNW "TOTAL,CELL"
ADDWM "LINE,CELL"
PRINTWM "LINE"
ADDM "COUNT,#1"
IFM "COUNT,#12,BE"
GOTO "NEXT"
END "1"
