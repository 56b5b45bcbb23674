; Player entry points. Init takes the Init table row in A.

Init
        rts

Stop
        rts

Update
        rts
