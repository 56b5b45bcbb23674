; The PAL frequency table and the nine driver tables, all column-major. The tables of 128 and
; 256 rows start on boundaries of their size so that indexed reads never cross a page.

PAL_CLOCK               = 985248
INSTRUMENT_COLUMNS      = 6
INSTRUMENT_ROWS         = 32
COMMAND_COLUMNS         = 3
COMMAND_ROWS            = 64
PROGRAM_ROWS            = 256
FILTER_ROWS             = 128
ARP_ROWS                = 128
HR_ROWS                 = 16
TEMPO_ROWS              = 32
INIT_ROWS               = 16
NOTE_COUNT              = 96

; Register values for C-0 (16.35 Hz) upwards in half steps, A-4 = 440 Hz; B-7 lies above
; the highest frequency a PAL SID can play and is held at $FFFF.
        !macro FrequencyTable .shift {
                !for .note, 0, NOTE_COUNT - 1 {
                        !set .value = int(440.0 * 2.0 ^ ((.note - 57) / 12.0) * 16777216.0 / PAL_CLOCK + 0.5)
                        !if .value > $ffff { !set .value = $ffff }
                        !byte (.value >> .shift) & $ff
                }
        }
; The small tables lie at fixed places below the page tables, whatever the size of the code in
; front of them, and no column of them crosses a page (an indexed read across a page costs a cycle
; more). The instrument and command columns are read from below their start (index $A0 + i and
; $C0 + c), which stays in the column's page only from a column's low byte $A0 on: so the
; instruments start at PAGE_TABLES - $360 (attack/decay, sustain/release and flags on such
; places) and the commands at PAGE_TABLES - $220 (the command type, for commands 0 to 31).
; From PAGE_TABLES - $3A6: order list pointers, Init rows, HR rows, instruments; FreqLo from
; PAGE_TABLES - $2A0, the tempo program, the commands, FreqHi from PAGE_TABLES - $160; the sequence
; pointers from PAGE_TABLES - $100.
        !macro PlaceAt .address {
                !if * > .address {
                        !error "code and small tables overlap"
                }
                !fill .address - *, 0
        }

        +PlaceAt PAGE_TABLES - $3a6
OrderListPointersLow
        !for .track, 0, TRACK_COUNT - 1 { !byte <(OrderLists + .track * SLOT_SIZE) }
OrderListPointersHigh
        !for .track, 0, TRACK_COUNT - 1 { !byte >(OrderLists + .track * SLOT_SIZE) }

; Init rows: Tempo table start row and main volume.
InitTable
InitTempoRow            !fill INIT_ROWS, 0
InitVolume              !byte $0f
                        !fill INIT_ROWS - 1, 0

; Hard restart rows: attack/decay and sustain/release written before the note.
HardRestart
HardRestartAD           !byte $0f
                        !fill HR_ROWS - 1, 0
HardRestartSR           !fill HR_ROWS, 0

        +PlaceAt PAGE_TABLES - $360
; Instruments: attack/decay, sustain/release, flags, filter, pulse and wave table rows.
Instruments
InstrumentAD            !fill INSTRUMENT_ROWS, 0
InstrumentSR            !fill INSTRUMENT_ROWS, 0
InstrumentFlags         !fill INSTRUMENT_ROWS, 0
InstrumentFilter        !fill INSTRUMENT_ROWS, 0
InstrumentPulse         !fill INSTRUMENT_ROWS, 0
InstrumentWave          !fill INSTRUMENT_ROWS, 0

        +PlaceAt PAGE_TABLES - $2a0
FreqLo  +FrequencyTable 0

; Tempo program: frames per row minus one, $7F wraps to the program's start row.
Tempo                   !byte $05, $7f
                        !fill TEMPO_ROWS - 2, 0

        +PlaceAt PAGE_TABLES - $220
; Commands: type, first and second parameter.
Commands
CommandType             !fill COMMAND_ROWS, 0
CommandParam1           !fill COMMAND_ROWS, 0
CommandParam2           !fill COMMAND_ROWS, 0

        +PlaceAt PAGE_TABLES - $160
FreqHi  +FrequencyTable 8

        +PlaceAt PAGE_TABLES - $100
SequencePointersLow
        !for .sequence, 0, SEQUENCE_COUNT - 1 { !byte <(Sequences + .sequence * SLOT_SIZE) }
SequencePointersHigh
        !for .sequence, 0, SEQUENCE_COUNT - 1 { !byte >(Sequences + .sequence * SLOT_SIZE) }

        +PlaceAt PAGE_TABLES

; Wave program rows: waveform or $7F jump, note.
Wave
WaveControl             !fill PROGRAM_ROWS, 0
WaveNote                !fill PROGRAM_ROWS, 0

; Pulse program rows: set or modulation or $7F jump, low byte, frames or jump target.
Pulse
PulseA                  !fill PROGRAM_ROWS, 0
PulseB                  !fill PROGRAM_ROWS, 0
PulseC                  !fill PROGRAM_ROWS, 0

; Filter program rows: set or modulation or $7F jump, low byte, routing or frames or target.
Filter
FilterA                 !fill FILTER_ROWS, 0
FilterB                 !fill FILTER_ROWS, 0
FilterC                 !fill FILTER_ROWS, 0

; Arpeggio rows: half steps added to the note, $70 jumps back to the command's start row.
Arp                     !fill ARP_ROWS, 0

