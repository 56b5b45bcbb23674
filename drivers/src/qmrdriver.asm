; QMR playback driver 11.00: a three-voice SID player for the C64, together with the
; descriptor blocks through which the converter finds its routines, tables and music data.
;
; Memory map (all addresses come from the labels below; the song data ends below $A000 so
; that a saved song runs with the BASIC ROM switched in):
;
;   $0810  Top               identifying word $1337, descriptor block stream
;          Reserved          5 bytes: auxiliary data pointer, unused byte, interrupt routine
;                            pointer (written by the converter into saved songs)
;          Init, Stop,       player entry points and code
;          Update
;  $12C2   variables         per-track working variables, tempo and filter state (a fixed
;                            place, whatever the code's size)
;  $135A   small tables      order list pointers, Init 2x16, HR 2x16, Instruments 6x32 (from
;                            $13A0), FreqLo (PAL frequency table, 96 notes from C-0, from $1460),
;                            Tempo 32, Commands 3x64 (from $14E0), FreqHi (from $15A0), sequence
;                            pointers (low and high bytes, from $1600): fixed places, whatever the
;                            code's size
;   $1700  page tables       Wave 2x256, Pulse 3x256, Filter 3x128, Arp 128
;   $1E00  OrderLists        3 slots of 256 bytes
;   $2100  Sequences         127 slots of 256 bytes, up to $A000
;
; Every table is column-major: cell (row, column) lies at column_base + row.
; Zero page: only $FB-$FE.

TRACK_COUNT     = 3
SEQUENCE_COUNT  = 127
SLOT_SIZE       = $100
MUSIC_END       = $A000
PAGE_TABLES     = MUSIC_END - (2 + 3 + 2 + TRACK_COUNT + SEQUENCE_COUNT) * SLOT_SIZE

; The image starts behind the empty BASIC program at $0801: a LOAD from direct mode relinks
; BASIC lines from $0801, which must therefore stay 00 00.
        * = $0810
Top
        !word $1337
        !source "descriptor.asm"

; The converter stores two pointers here in saved songs; the player never reads them.
Reserved
        !word 0                 ; auxiliary data stream
        !byte 0                 ; unused
        !word 0                 ; interrupt set-up routine

CodeTop
        !source "player.asm"
CodeEnd
; The variables start at a fixed place, whatever the size of the code in front of them, so that
; no per-track variable crosses a page (an indexed access across a page costs a cycle more).
VARIABLES       = $12c2
        !if * > VARIABLES {
                !error "the code has outgrown its room in front of the variables"
        }
        !fill VARIABLES - *, 0
        !source "variables.asm"
        !source "tables.asm"
        !source "musicdata.asm"
DriverEnd

        !if DriverEnd > MUSIC_END {
                !error "the song data must end below $A000"
        }
