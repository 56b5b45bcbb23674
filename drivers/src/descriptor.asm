; Descriptor block stream: each block is an ID byte, a size byte and its content; $FF ends
; the stream. Sizes are computed from labels so that a changed text cannot break a block.

BLOCK_DESCRIPTOR         = 1
BLOCK_DRIVER_COMMON      = 2
BLOCK_DRIVER_TABLES      = 3
BLOCK_INSTRUMENT_TEXTS   = 4
BLOCK_MUSIC_DATA         = 5
BLOCK_EXTRA_COMMANDS     = 10
BLOCK_END                = $ff

TABLE_GENERIC            = $00
TABLE_INSTRUMENTS        = $80
TABLE_COMMANDS           = $81
LAYOUT_COLUMN_MAJOR      = 1
PROPERTY_INSERT_DELETE   = 1
NO_RULE                  = $ff

        !byte BLOCK_DESCRIPTOR, DescriptorEnd - DescriptorStart
DescriptorStart
        !byte 0                         ; driver type
        !word DriverEnd - CodeTop       ; driver size from the code top
        !scr "QMR Player"
        !byte 0
        !word CodeTop
        !word CodeEnd - CodeTop
        !byte 11, 0                     ; version 11.00
DescriptorEnd

        !byte BLOCK_DRIVER_COMMON, CommonEnd - CommonStart
CommonStart
        !word Init, Stop, Update
        !word SIDChannelOffset
        !word PlayState
        !word TrackTickCounter          ; rows left of the current event
        !word TrackOrderIndex           ; order list byte position to read next
        !word TrackSequenceCursor       ; sequence byte position to read next
        !word TrackDuration             ; running duration of packed events
        !word TrackSequenceIndex
        !word TrackTranspose
        !word TrackInstrument
        !word TrackFlags
        !word TempoRow
        !word RowTimer
        !word DemoSync                  ; type 15 commands store their value here
        !word FilterRow
        !word MainVolume
        !byte 0, 0                      ; unused
        !word 0                         ; unused
CommonEnd

        !byte BLOCK_DRIVER_TABLES, TablesEnd - TablesStart
TablesStart
        !macro TableDefinition .type, .id, .textSize, .name, .address, .columns, .rows, .visible, .properties {
                !byte .type, .id, .textSize
                !scr .name
                !byte 0
                !byte LAYOUT_COLUMN_MAJOR, .properties, NO_RULE, NO_RULE, NO_RULE
                !word .address, .columns, .rows
                !byte .visible
        }
        +TableDefinition TABLE_INSTRUMENTS, 0, 32, "Instruments", Instruments, INSTRUMENT_COLUMNS, INSTRUMENT_ROWS, 16, 0
        +TableDefinition TABLE_COMMANDS, 1, 0, "Commands", Commands, COMMAND_COLUMNS, COMMAND_ROWS, 16, 0
        +TableDefinition TABLE_GENERIC, 2, 0, "Wave", Wave, 2, PROGRAM_ROWS, 16, PROPERTY_INSERT_DELETE
        +TableDefinition TABLE_GENERIC, 3, 0, "Pulse", Pulse, 3, PROGRAM_ROWS, 16, PROPERTY_INSERT_DELETE
        +TableDefinition TABLE_GENERIC, 4, 0, "Filter", Filter, 3, FILTER_ROWS, 16, PROPERTY_INSERT_DELETE
        +TableDefinition TABLE_GENERIC, 5, 0, "HR", HardRestart, 2, HR_ROWS, 16, 0
        +TableDefinition TABLE_GENERIC, 6, 0, "Arp", Arp, 1, ARP_ROWS, 16, PROPERTY_INSERT_DELETE
        +TableDefinition TABLE_GENERIC, 7, 0, "Tempo", Tempo, 1, TEMPO_ROWS, 16, PROPERTY_INSERT_DELETE
        +TableDefinition TABLE_GENERIC, 8, 0, "Init", InitTable, 2, INIT_ROWS, 16, 0
        !byte $ff
TablesEnd

        !byte BLOCK_INSTRUMENT_TEXTS, InstrumentTextsEnd - InstrumentTextsStart
InstrumentTextsStart
        !byte INSTRUMENT_COLUMNS
        !scr "AD", 0, "SR", 0, "Flags", 0, "Filter", 0, "Pulse", 0, "Wave", 0
InstrumentTextsEnd

        !byte BLOCK_MUSIC_DATA, MusicDataEnd - MusicDataStart
MusicDataStart
        !byte TRACK_COUNT
        !word OrderListPointersLow, OrderListPointersHigh
        !byte SEQUENCE_COUNT
        !word SequencePointersLow, SequencePointersHigh
        !word SLOT_SIZE, OrderLists
        !word SLOT_SIZE, Sequences
MusicDataEnd

; The command types played beyond the fixed list of version 11; converters use them only when
; asked for the extended conversion.
        !byte BLOCK_EXTRA_COMMANDS, ExtraCommandsEnd - ExtraCommandsStart
ExtraCommandsStart
        !byte 1, COMMAND_TEMPO
ExtraCommandsEnd

        !byte BLOCK_END
