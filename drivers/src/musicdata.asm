; Order list and sequence slots as shipped: every order list plays sequence 0 untransposed
; and loops to its start, every sequence is one blank row.

OrderLists
        !for .track, 0, TRACK_COUNT - 1 {
                !byte $a0, $00, $ff, $00
                !fill SLOT_SIZE - 4, 0
        }
Sequences
        !for .sequence, 0, SEQUENCE_COUNT - 1 {
                !byte $80, $00, $7f
                !fill SLOT_SIZE - 3, 0
        }
