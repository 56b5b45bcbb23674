; The player: Init, Stop and Update, called by the song's interrupt routine or a SID player.
;
; One update per frame: the row clock and the tempo program; on a new row every track starts
; its next event; two frames before a row (one when the row lasts two) every track decodes its
; next event ahead and prepares the hard restart; then per track the wave and pulse programs,
; the continuous command and the pitch; then the filter program. Frequency, pulse and cutoff go
; to the SID where they are worked out, and only when they change; attack/decay, sustain/release
; and control go out after the filter program for each voice whose TrackEnvelopeDirty is set by
; what changed them, then mode and volume. Last, the track work of the next update's start (row or
; hard restart) begins for as many tracks as this frame has room for: nothing runs between two
; updates, so the next frame's registers come out the same, and the work of a busy row is
; spread over two frames.

SID                     = $d400
SID_FILTER_CUTOFF_LOW   = $d415
SID_FILTER_CUTOFF_HIGH  = $d416
SID_FILTER_CONTROL      = $d417
SID_MODE_VOLUME         = $d418
SID_REGISTER_COUNT      = 25

; Signed add with saturation: after ADC, an overflow gives $7F or $80 by the operands' sign,
; which the carry shows then (set only when two negative values wrapped).
        !macro Saturate {
                bvc .inRange
                lda #$7f
                adc #0
.inRange
        }

; A = the frequency table index of track X's pitch: the wave program's note (relative to the
; played note or absolute) plus the arpeggio's half steps, held within the table. The rare
; cases lie behind the straight path of a relative note within the table. With .arpeggio 0 the
; half steps are left out: they are 0 while no continuous command runs (its end clears them).
        !macro PitchIndex .arpeggio {
                lda TrackWaveNote,x
                bpl .relative
                and #$7f
                bpl .added              ; always
.lowest         lda #0
                beq .inTable            ; always
        !if .arpeggio {
.overflow       bpl .lowest             ; two negative values wrapped
                lda #HIGHEST_NOTE
                bne .inTable            ; always
        }
.relative
                cmp #$60                ; $60-$7F count down from the note
                bcc +                   ; carry clear
                ora #$80
                clc
+               adc TrackNote,x
                +Saturate
.added
        !if .arpeggio {
                clc
                adc TrackArpValue,x
                bvs .overflow
        }
                cmp #NOTE_COUNT
                bcc .inTable
                asl                     ; bit 7: below the table
                bcs .lowest
                lda #HIGHEST_NOTE
.inTable
        }

; Track X's row from a loop over the tracks: a continuation row of the running event only counts
; down, without a call; the event's own row runs TrackRowEvent.
        !macro TrackRowOf {
                lda TrackTickCounter,x
                beq +
                dec TrackTickCounter,x
                jmp ++
+               jsr TrackRowEvent
++
        }

; The hard restart look-ahead of track X from a loop over the tracks: only when its next row
; starts an event.
        !macro HardRestartLookAheadOf {
                lda TrackTickCounter,x
                bne +
                jsr HardRestartLookAhead
+
        }

SequencePointer         = $fb           ; and $fc: the sequence being read
OrderListPointer        = $fd           ; and $fe: the order list being read
FrameTemp               = SequencePointer ; scratch of the track and filter frames, with
                                        ; FrameTemp + 1: a decode sets the pointer before it reads
Temp                    = OrderListPointer ; and StepHigh: scratch of the row work (the vibrato
StepHigh                = OrderListPointer + 1 ; step, a note's flags), after the order list search

JUMP_ROW                = $7f           ; wave, pulse, filter and tempo rows that jump
PITCH_CHANGED           = $80           ; TrackPitchIndex: to be worked out anew
ARP_JUMP                = $70
SEQUENCE_END            = $7f
NOTE_HOLD               = $7e
ORDER_END               = $fe           ; $FF loops to the position in the next byte
NO_TRANSPOSITION        = $a0
; Packed event bytes: $C0 + command, $A0 + instrument, $80 + duration ($90 + duration: tied),
; note. The first two index the tables from below their start.
COMMAND_BYTE            = $c0
INSTRUMENT_BYTE         = $a0
TIED_DURATION_BYTE      = $90
DURATION_BYTE           = $80
HIGHEST_NOTE            = NOTE_COUNT - 1
FIRST_ROW_STARTED       = $fd           ; NextWorkTrack after Init
STOPPED                 = $fe           ; NextWorkTrack before Init and after Stop
ORDER_SEARCH_BUDGET     = 3             ; a search counts the loops after its first one and the empty
                                        ; sequences it meets: at the third the track ends
EARLY_WORK_UNITS        = 2             ; events started per update before the next one's work waits,
                                        ; one more for each track that has not sounded yet
WORK_UNITS_BASE         = TRACK_COUNT - 1       ; WorkUnits at the start of an update, as X

; FilterActive bits
FILTER_RUNS             = $80           ; the filter program has been started and runs
FILTER_HALTED           = $40           ; instead: it has halted on a jump onto a jump row
        !if FILTER_HALTED != FILTER_RUNS >> 1 {
                !error "the filter program halts by shifting FILTER_RUNS right"
        }

; TrackFlags bits
FLAG_SOUNDING           = $80           ; a note has started: the programs run
FLAG_ENDED              = $40           ; the order list has ended: the track stays silent
FLAG_PERSISTENT_ADSR    = $20           ; AD/SR from a persistent ADSR command
FLAG_TEST_FRAME         = $10           ; oscillator reset: this frame writes the test bit
FLAG_STARTED_AHEAD      = $04           ; Init has started the first event; the tick counter waits
FLAG_WAVE_HALTED        = $02           ; the wave program has halted
FLAG_PULSE_HALTED       = $01           ; the pulse program has halted

; Instrument flags (bit 7: hard restart, bits 0-3: its HR row)
INSTRUMENT_FILTER       = $40
INSTRUMENT_LEGATO       = $20
INSTRUMENT_OSC_RESET    = $10
        !if INSTRUMENT_OSC_RESET != FLAG_TEST_FRAME {
                !error "a note of an instrument with oscillator reset sets FLAG_TEST_FRAME from its flag"
        }

GATE_ON                 = $ff
GATE_OFF                = $fe
        !if STOPPED != GATE_OFF {
                !error "Stop sets NextWorkTrack with the GATE_OFF value"
        }
        !if (GATE_ON & PITCH_CHANGED) == 0 {
                !error "a new note marks its pitch with the GATE_ON value"
        }
TEST_AND_GATE           = $09

COMMAND_VIBRATO         = 1             ; 0 is the slide
COMMAND_PORTAMENTO      = 2
COMMAND_ARPEGGIO        = 3
COMMAND_ADSR_NOTE       = 8
COMMAND_ADSR_PERSISTENT = 9
COMMAND_FILTER_INDEX    = 10
COMMAND_WAVE_INDEX      = 11
COMMAND_DEMO_FLAG       = 15
COMMAND_TEMPO           = 254           ; listed as an extra command type in the descriptor

; ---------------------------------------------------------------------------------------------
        !zone Init
; Init: A = Init table row. Silences the SID, sets every track to the start of its order list
; and starts every track's first event, as the early work of an update does for the row after
; it; the first update plays the first row from there, with its tempo. The SID registers stay
; as Init clears them until that update.
Init
        and #INIT_ROWS - 1
        tay
        lda #0
        ldx #SID_REGISTER_COUNT - 1
-       sta SID,x
        dex
        bpl -
        ldx #ClearedVariablesEnd - ClearedVariables - 1
-       sta ClearedVariables,x
        dex
        bpl -
        lda InitTempoRow,y
        and #TEMPO_ROWS - 1
        sta TempoStart
        sta TempoRow
        lda InitVolume,y
        and #$0f
        sta MainVolume
        lda #WORK_UNITS_BASE + EARLY_WORK_UNITS + TRACK_COUNT
        sta WorkLimit
        lda #ORDER_SEARCH_BUDGET
        sta SearchBudget
        ldx #TRACK_COUNT - 1
-       lda #GATE_OFF
        sta TrackGateMask,x
        jsr NextSequence                ; and its first event
        jsr TrackRowDecoded
        lda TrackFlags,x
        ora #FLAG_STARTED_AHEAD
        sta TrackFlags,x
        lda #0                          ; the first update sets it from TrackDuration
        sta TrackTickCounter,x
        dex
        bpl -
        lda #FIRST_ROW_STARTED          ; bit 7 set: playing
        sta NextWorkTrack
        sta PlayState
        rts

; ---------------------------------------------------------------------------------------------
        !zone Update
Update
        ldx #WORK_UNITS_BASE            ; the count of this update's work starts here; and X is
        stx WorkUnits                   ; the first track of a plain frame
        ldy RowTimer
        beq .newRow
        dec RowTimer
        cpy HardRestartFrame
        beq .hardRestart
        jmp TrackFrame
.hardRestart
        ldx NextWorkTrack               ; the tracks the last update left
        bmi .frame
-       +HardRestartLookAheadOf
        dex
        bpl -
.frame
        ldx #TRACK_COUNT - 1
        jmp TrackFrame
.rows                                   ; the tracks the last update left
-       +TrackRowOf
        dex
        bpl -
        bmi .tempo                      ; always
.newRow
        ldx NextWorkTrack               ; every track's row before the tempo, so that a tempo
        bpl .rows                       ; command times the row that carries it
        inx
        bne .firstRow                   ; FIRST_ROW_STARTED or STOPPED
        ; The tempo row gives the frames of the new sequence row (value + 1); $7F wraps to the
        ; start row. A held tempo replaces the program. The hard restart comes two frames
        ; before the next row, or one when the row lasts two.
.tempo
        lda TempoHold
        bmi .held
        ldx TempoRow
        lda Tempo,x
        cmp #JUMP_ROW
        bne +
        ldx TempoStart
        lda Tempo,x
+       inx
        cpx #TEMPO_ROWS
        bcc +
        ldx #0
+       stx TempoRow
.timer
        sta RowTimer
        cmp #2
        bcc +
        lda #2
+       sta HardRestartFrame
        lda DemoSyncNext                ; a demo sees the row's flag from this update on, also
        sta DemoSync                    ; when its track was started early
        ldx #TRACK_COUNT - 1            ; as .frame
        jmp TrackFrame
; The first update after Init, which has started every track's first event. A track that an
; editor has moved in between (its TrackFlags rewritten) gets the track state that Init leaves
; and starts its event from the variables the editor has set. Before Init and after Stop every
; update comes here and returns.
.firstRow
        inx
        beq .return                     ; STOPPED: Stop's rts below
        ldx #TRACK_COUNT - 1
-       lda TrackFlags,x
        and #FLAG_STARTED_AHEAD
        beq .moved
        eor TrackFlags,x
        sta TrackFlags,x
        lda TrackDuration,x
        sta TrackTickCounter,x
        bpl .next                       ; always: a duration is below $10
.moved
        lda TrackGateMask,x
        cmp #GATE_ON
        bne +
        inc WorkLimit                   ; the note that Init started there is undone
+       txa
        tay
        lda #0
--      sta TrackCommand,y
        iny
        iny
        iny
        cpy #ClearedVariablesEnd - TrackCommand
        bcc --
        lda #GATE_OFF
        sta TrackGateMask,x
        jsr TrackRow
.next
        dex
        bpl -
        bmi .tempo                      ; always
.held
        and #$7f
        bpl .timer                      ; always

; Stop: gates off, volume 0; updates do nothing until the next init: with the row timer at 0
; every update takes the path of a new row, which returns for NextWorkTrack = STOPPED.
Stop
        lda #0
        sta PlayState
        sta SID_MODE_VOLUME
        sta RowTimer
        ldx #TRACK_COUNT - 1
-       lda #GATE_OFF
        sta NextWorkTrack               ; STOPPED
        sta TrackGateMask,x
        ldy SIDChannelOffset,x
        and TrackWaveform,x
        sta SID + 4,y
        dex
        bpl -
.return
        rts

; The row code starts at a fixed place too, whatever the size of the code in front of it.
ROW_CODE                = $0a90
        !if * > ROW_CODE {
                !error "the code in front of the row code has outgrown its room"
        }
        !fill ROW_CODE - *, 0

; ---------------------------------------------------------------------------------------------
        !zone DecodeEvent
; Reads the next packed event (command, instrument, duration with the tie flag, note) of track
; X, which has not ended, into its Event variables and moves the cursor behind it, moving
; through the order list when the sequence has ended. Carry set when the order list ends. The
; hard restart look-ahead decodes the event a frame or two before its row, which also spreads
; the work of a row over the frames before it.
DecodeEvent
        ldy TrackSequenceIndex,x
        lda SequencePointersLow,y
        sta SequencePointer
        lda SequencePointersHigh,y
        sta SequencePointer + 1
        ldy TrackSequenceCursor,x
        lda (SequencePointer),y
        cmp #SEQUENCE_END
        bne .found
        inc WorkUnits                   ; the order list and a new sequence: twice the work

; The order list bytes from Y on up to a sequence number (on to .sequence), an end mark or a loop
; (on to .endOrLoop, with the loop's target to read in the next byte).
        !macro ReadOrderList .sequence, .end, .endOrLoop {
.read
                lda (OrderListPointer),y
                bpl .sequence
                iny
                beq .end                ; ran off the slot without an end mark
                cmp #ORDER_END
                bcs .endOrLoop
                sbc #NO_TRANSPOSITION - 1       ; carry clear
                sta TrackTranspose,x
                bvc .read               ; always: $80-$FD less $A0 cannot overflow
        }

; Reads the order list on to the next sequence and decodes its first event. The first loop of a
; search goes on at its target; SearchBudget holds ORDER_SEARCH_BUDGET between searches: a
; search that passes another loop or an empty sequence counts it down and sets it back on its
; way out.
NextSequence
        lda OrderListPointersLow,x
        sta OrderListPointer
        lda OrderListPointersHigh,x
        sta OrderListPointer + 1
        ldy TrackOrderIndex,x
        +ReadOrderList .sequence, .end, .firstLoop
.firstLoop
        beq .end
        lda (OrderListPointer),y
        tay
.readLooped
        +ReadOrderList .sequence, .end, .endOrLoop
.endOrLoop
        beq .end
        lda (OrderListPointer),y
        tay
        dec SearchBudget
        beq .end
        jsr .readLooped
.restore
        lda #ORDER_SEARCH_BUDGET        ; keeps the carry
        sta SearchBudget
        rts
.end
        inc WorkUnits                   ; an end counts once more: when every track ends in the same
        lda TrackFlags,x                ; row, the frames before it share the ends
        ora #FLAG_ENDED
        sta TrackFlags,x
.none
        sec
        rts
.sequence
        iny
        beq .end                        ; the same test for a sequence number
        cmp #SEQUENCE_COUNT
        bcs .end
        sta TrackSequenceIndex,x
        tya
        sta TrackOrderIndex,x
        ldy TrackSequenceIndex,x
        lda SequencePointersLow,y
        sta SequencePointer
        lda SequencePointersHigh,y
        sta SequencePointer + 1
        ldy #0                          ; the cursor is set behind the event
        lda (SequencePointer),y
        cmp #SEQUENCE_END
        beq .empty
.found                                  ; A = the event's first byte
        sta EventCommand,x
        cmp #COMMAND_BYTE
        bcc +
        lda HardRestartFrame            ; carry set: the hard restart frame's own decode
        sbc RowTimer                    ; (RowTimer counted down already) returns through
        cmp #1                          ; PrepareVibrato
        bne ++
        lda #>(PrepareVibrato - 1)
        pha
        lda #<(PrepareVibrato - 1)
        pha
++      iny
        lda (SequencePointer),y
+       sta EventInstrument,x
        cmp #INSTRUMENT_BYTE
        bcc +
        iny
        lda (SequencePointer),y
+       cmp #DURATION_BYTE
        bcc .note
        cmp #TIED_DURATION_BYTE
        bcc .untied
        sta EventInstrument,x           ; a tie wins over an instrument byte
        clc                             ; as on the other paths
.untied
        and #$0f
        sta TrackDuration,x
        iny
        lda (SequencePointer),y
.note
        sta EventNote,x
        iny
        tya
        sta TrackSequenceCursor,x       ; carry clear from the compares
.return
        rts
.empty                                  ; an empty sequence: the search goes on behind it
        dec SearchBudget
        beq .end
        jsr NextSequence
        jmp .restore

; The pitch index of track X is to be worked out anew (a note, wave note or arpeggio value
; changed).
        !macro PitchChanged {
                lda #PITCH_CHANGED
                sta TrackPitchIndex,x
        }

        !zone TrackRow
; The continuous command ends, and with it the arpeggio's half steps. Leaves A = 0. The pitch
; offset counts only while a command runs: a command that starts clears or sets it.
        !macro EndContinuousCommand {
                lda #0
                sta TrackCommand,x
                sta TrackArpValue,x
        }

; The filter program restarts at row A.
        !macro StartFilter {
                sta FilterRow
                lda #0
                sta FilterCount
                lda #FILTER_RUNS
                sta FilterActive
        }

; A new sequence row for track X: a continuation row of the running event, or the next event;
; its command applies last.
; A note (tied or not) sets TrackNote = note + transposition, held within the signed byte
; range, and ends the continuous command (and with it the pitch offset). An untied note turns the
; gate on and takes the instrument's ADSR (or the persistent one), restarts its wave and pulse
; programs at their start rows and its filter program when flagged. A tied note changes only
; the pitch: it glides there when the same event starts a portamento (the frequency stays where
; it is for now), otherwise it jumps there.
TrackRow
        lda TrackTickCounter,x
        beq TrackRowEvent
        dec TrackTickCounter,x
.return
        rts
.decode
        jsr DecodeEvent
TrackRowDecoded                         ; the event decoded; carry set: the order list has ended
        bcc .decoded
.ended
        lda #GATE_OFF                   ; ended: the track stays silent; its tick counter waits at
        sta TrackTickCounter,x          ; GATE_OFF rows, so the track loops only count it down
        cmp TrackGateMask,x
        beq +
        sta TrackGateMask,x
        sta TrackEnvelopeDirty,x
+       rts
.off
        lda #GATE_OFF                   ; note off
        cmp TrackGateMask,x
        beq .hold                       ; off already: the registers stay as they are
        sta TrackGateMask,x
        sta TrackEnvelopeDirty,x
.hold
        jmp .command
.firstNote
        dec WorkLimit                   ; the track's first note: its frames cost more from now on
        ora #FLAG_SOUNDING
        bmi .sounding                   ; always
TrackRowEvent                           ; the tick counter is 0
        lda TrackFlags,x
        asl                             ; FLAG_ENDED
        bmi .ended
        inc WorkUnits
        lda HardRestartFrame            ; 0: the row has had no hard restart look-ahead, which
        beq .decode                     ; decodes the event
.decoded
        lda TrackDuration,x
        sta TrackTickCounter,x
        ldy EventInstrument,x
        cpy #INSTRUMENT_BYTE
        bcc +
        tya
        sta TrackInstrument,x           ; the instrument ends a persistent ADSR
        lda #!FLAG_PERSISTENT_ADSR & $ff
        and TrackFlags,x
        sta TrackFlags,x
        ldy #0                          ; not tied: a tie has no instrument byte
+       lda EventNote,x                 ; Y = the byte at the instrument's place
        beq .off
        cmp #NOTE_HOLD
        beq .hold
        clc
        adc TrackTranspose,x
        +Saturate
        sta TrackNote,x
        cpy #TIED_DURATION_BYTE
        +EndContinuousCommand           ; keeps the carry
        bcs .tied
        sta TrackWaveNote,x             ; A = 0
        sta TrackPulseCount,x
        lda #GATE_ON
        sta TrackGateMask,x
        sta TrackEnvelopeDirty,x
        sta TrackPitchIndex,x           ; GATE_ON has PITCH_CHANGED set: the pitch anew
        lda TrackFlags,x
        bpl .firstNote                  ; FLAG_SOUNDING
.sounding
        and #!(FLAG_TEST_FRAME | FLAG_WAVE_HALTED | FLAG_PULSE_HALTED) & $ff
        ldy TrackInstrument,x
        beq .noInstrument
        sta Temp                        ; the flags, to take the oscillator reset below
        and #FLAG_PERSISTENT_ADSR
        bne .persistent
        lda InstrumentAD - INSTRUMENT_BYTE,y
        sta TrackAD,x
        lda InstrumentSR - INSTRUMENT_BYTE,y
.programs
        sta TrackSR,x
        lda InstrumentWave - INSTRUMENT_BYTE,y
        sta TrackWaveRow,x
        lda InstrumentPulse - INSTRUMENT_BYTE,y
        sta TrackPulseRow,x
        lda InstrumentFlags - INSTRUMENT_BYTE,y
        and #INSTRUMENT_OSC_RESET | INSTRUMENT_FILTER
        cmp #INSTRUMENT_FILTER          ; carry set: the filter program starts
        and #INSTRUMENT_OSC_RESET       ; the same bit as FLAG_TEST_FRAME
        ora Temp
        sta TrackFlags,x
        bcc .commandAfterNote
        lda InstrumentFilter - INSTRUMENT_BYTE,y
        +StartFilter
; The event's command applies last: after a note that set the pitch to its note by
; StartCommandAfterNote, else by StartCommand behind.
.commandAfterNote
        lda EventCommand,x
        cmp #COMMAND_BYTE
        bcs StartCommandAfterNote
        rts
.noInstrument
        sta TrackFlags,x
        bcc .commandAfterNote           ; always: carry clear from the tie test
.persistent
        lda TrackPersistentAD,x
        sta TrackAD,x
        lda TrackPersistentSR,x
        bcc .programs                   ; always: carry clear from the tie test
.tied
        +PitchChanged
        lda EventCommand,x
        cmp #COMMAND_BYTE
        bcc .command
        tay
        lda CommandType - COMMAND_BYTE,y
        cmp #COMMAND_PORTAMENTO
        bne .commandAfterNote           ; a portamento glides from the pitch where it is
.command
        lda EventCommand,x
        cmp #COMMAND_BYTE
        bcs StartCommand
        rts

; ---------------------------------------------------------------------------------------------
        !zone StartVibrato
; Triangle vibrato around the note: the step is the distance from the note to the next half
; step, shifted right by parameter 2 (8 or more: none), and turns its sign every parameter 1
; frames (0 counts as 1); the first swing lasts half as long, so the pitch swings around the
; note.
StartVibrato
        lda EventVibratoHigh,x          ; worked out by the decode
        bpl .fromNote
        and #$7f
        sta TrackVibratoStepHigh,x
        sta EventVibratoHigh,x          ; used up: bit 7 clear
        lda EventVibratoLow,x
        sta TrackVibratoStepLow,x
        bcs .speed                      ; always: carry set by the type compare; Y = the command byte
.fromNote
        ldy TrackNote,x
        jsr NoteVibratoStepY
; A:Temp is the vibrato step; then the speed and the frames to the first turn.
StoreVibratoStep
        sta TrackVibratoStepHigh,x
        lda Temp
        sta TrackVibratoStepLow,x
.timing
        ldy EventCommand,x
.speed
        lda CommandParam1 - COMMAND_BYTE,y
        bne +
        lda #1
+       sta TrackVibratoSpeed,x
        lsr
        adc #0
        sta TrackEffectCounter,x
        rts

; ---------------------------------------------------------------------------------------------
        !zone StartCommand
; The event's command for track X. A continuous one replaces the running one unless it is the
; one already running; the pitch stays where it is (the note's, when the event started one) as
; the base of the new effect. The others act once.
; A = the command byte, Y = the command byte and A = its type behind the macro, which leaves the
; continuous types (0 to 3); the others act at once.
        !macro ContinuousCommandType {
                tay
                lda CommandType - COMMAND_BYTE,y
                cmp #COMMAND_ARPEGGIO + 1
                bcs StartCommandOnce
        }
StartCommand
        +ContinuousCommandType
        sta CommandType0
        tya
        bcc .fold                       ; always
StartCommandAfterNote
        +ContinuousCommandType
        tya
        sta TrackCommand,x              ; the note has ended the running one
        lda #0                          ; the offset starts from the note's pitch
        sta TrackOffsetLow,x
        sta TrackOffsetHigh,x
        lda CommandType - COMMAND_BYTE,y
.started                                ; A = the type, Y = the command byte
        cmp #COMMAND_VIBRATO
        beq StartVibrato
        cmp #COMMAND_ARPEGGIO
        bne .return
        lda CommandParam2 - COMMAND_BYTE,y
        and #ARP_ROWS - 1
        sta TrackArpRow,x
        lda #0                          ; the first step comes at once
        sta TrackEffectCounter,x
.return
        rts
.foldStarted
        ldy EventCommand,x
        bne .started                    ; always: a command byte
.fold
        cmp TrackCommand,x
        beq .return
        sta TrackCommand,x
        lda #0
        sta TrackArpValue,x
        +PitchChanged
        jsr PitchIndex
        sec
        lda TrackFrequencyLow,x
        sbc FreqLo,y
        sta TrackOffsetLow,x
        lda TrackFrequencyHigh,x
        sbc FreqHi,y
        sta TrackOffsetHigh,x
        lda CommandType0
        cmp #COMMAND_VIBRATO
        bne .foldStarted
        jsr NoteVibratoStep             ; around the pitch where it is
        jmp StoreVibratoStep
StartCommandOnce
        cmp #COMMAND_ADSR_PERSISTENT
        bne +
        lda CommandParam1 - COMMAND_BYTE,y
        sta TrackPersistentAD,x
        lda CommandParam2 - COMMAND_BYTE,y
        sta TrackPersistentSR,x
        lda TrackFlags,x
        ora #FLAG_PERSISTENT_ADSR
        sta TrackFlags,x
        lda #COMMAND_ADSR_NOTE
+       cmp #COMMAND_ADSR_NOTE
        bne +
        sta TrackEnvelopeDirty,x        ; A = COMMAND_ADSR_NOTE, not 0
        lda CommandParam1 - COMMAND_BYTE,y
        sta TrackAD,x
        lda TrackSR,x
        ora #$0f
        cmp CommandParam2 - COMMAND_BYTE,y      ; carry clear: the sustain level rises
        lda CommandParam2 - COMMAND_BYTE,y
        sta TrackSR,x
        bcs .kept
        ; While the gate is on, the SID's envelope cannot climb to a higher sustain level: it
        ; decays on to zero instead. So the gate goes off now and the next register write turns
        ; it on again, which starts a new attack to the new level. A released note stays
        ; released, and a note of this event has its gate off here still (hard restart) or
        ; loses at most the last frame of the note before.
        ldy SIDChannelOffset,x
        lda TrackWaveform,x
        and #GATE_OFF
        sta SID + 4,y
.kept
        rts
+       cmp #COMMAND_FILTER_INDEX
        bne +
        lda CommandParam2 - COMMAND_BYTE,y
        +StartFilter
        rts
+       cmp #COMMAND_WAVE_INDEX
        bne +
        lda CommandParam2 - COMMAND_BYTE,y
        sta TrackWaveRow,x
        lda TrackFlags,x
        and #!FLAG_WAVE_HALTED & $ff
        sta TrackFlags,x
        rts
+       cmp #COMMAND_DEMO_FLAG
        bne +
        lda CommandParam2 - COMMAND_BYTE,y
        sta DemoSyncNext
        rts
+       cmp #COMMAND_TEMPO
        bne .none
        ; For the whole song. Parameter 1 = 0: this row and every later one last parameter 2 + 1
        ; frames. Otherwise the tempo program restarts at row parameter 2 with this row and wraps
        ; back to it. The row's tempo is read after every track's row has started.
        lda CommandParam1 - COMMAND_BYTE,y
        bne .tempoProgram
        lda CommandParam2 - COMMAND_BYTE,y
        ora #$80
        sta TempoHold
        rts
.tempoProgram
        lda CommandParam2 - COMMAND_BYTE,y
        and #TEMPO_ROWS - 1
        sta TempoStart
        sta TempoRow
        lda #0
        sta TempoHold
.none
        rts

        !zone HardRestartLookAhead
; Two frames before a row whose event track X starts (its tick counter is 0): when it is an untied
; note of an instrument with the hard restart flag, the HR row's AD/SR are written and the gate
; goes off, unless the instrument plays legato. The early exits branch back to the rts in front.
.return
        rts
HardRestartLookAhead
        lda TrackFlags,x
        asl                             ; FLAG_ENDED
        bmi .return
        inc WorkUnits
        jsr DecodeEvent
        bcs .return
        lda EventNote,x
        beq .return
        cmp #NOTE_HOLD
        bcs .return
        ldy EventInstrument,x           ; below the instrument bytes: the byte read at its place,
        cpy #INSTRUMENT_BYTE            ; the duration byte of a tied event
        bcs +
        cpy #TIED_DURATION_BYTE
        bcs .return                     ; tied
        ldy TrackInstrument,x
        beq .return
+       lda InstrumentFlags - INSTRUMENT_BYTE,y
        bpl .return                     ; no hard restart flag
        sta TrackEnvelopeDirty,x        ; not 0: the hard restart flag
        and #INSTRUMENT_LEGATO | (HR_ROWS - 1)
        cmp #INSTRUMENT_LEGATO
        bcs .legato                     ; the gate stays on into the note
        tay
        lda #GATE_OFF
        sta TrackGateMask,x
.row
        lda HardRestartAD,y
        sta TrackAD,x
        lda HardRestartSR,y
        sta TrackSR,x
        rts
.legato
        and #HR_ROWS - 1
        tay
        bcs .row                        ; always

        !zone PrepareVibrato
; The end of a decode whose event has a command: when it brings a note with a vibrato and the
; decode is the hard restart frame's own (the frame before it has its early work, the frames
; after it the row's), the step is worked out now, for StartVibrato to take on the event's row
; (it depends only on the event and the transposition). Returns with the carry clear, as the
; decode does.
PrepareVibrato
        lda EventCommand,x
        tay
        lda CommandType - COMMAND_BYTE,y
        cmp #COMMAND_VIBRATO
        bne .return
        lda EventNote,x
        beq .return
        cmp #NOTE_HOLD
        beq .return
        clc
        adc TrackTranspose,x
        +Saturate
        tay
        jsr NoteVibratoStepY
        ora #$80
        sta EventVibratoHigh,x
        lda Temp
        sta EventVibratoLow,x
.return
        clc
        rts

; A:Temp = the vibrato step of the signed note Y, held within the table, for the event's
; command.
NoteVibratoStep
        tya
NoteVibratoStepY                        ; entry with N = the sign of Y, from the caller's load
        bpl +
        ldy #0
+       cpy #HIGHEST_NOTE               ; the top note takes the step below it
        bcc +
        ldy #HIGHEST_NOTE - 1
+       sec
        lda FreqLo + 1,y
        sbc FreqLo,y
        sta Temp
        lda FreqHi + 1,y
        sbc FreqHi,y
        sta StepHigh
        ldy EventCommand,x
        lda CommandParam2 - COMMAND_BYTE,y
        cmp #4
        bcs .left
        tay
        lda StepHigh
        dey
        bmi .done
-       lsr
        ror Temp
        dey
        bpl -
        rts
.left
        cmp #8
        bcs .none
        adc #-8 & $ff                   ; carry clear: Y counts up from n - 8 to 0
        tay
        lda StepHigh
        ; a right shift by 4 to 7 is a left shift by 8 - n taken from the high byte (the
        ; distance between two half steps stays below $1000)
-       asl Temp
        rol
        iny
        bne -
        sta Temp
        lda #0
        rts
.none
        lda #0
        sta Temp
.done
        rts

; The frame code starts at a fixed place, whatever the size of the code in front of it, so that
; its taken branches cross pages (a cycle more each) where they did.
FRAME_CODE              = $0e94
        !if * > FRAME_CODE {
                !error "the code in front of the frame code has outgrown its room"
        }
        !fill FRAME_CODE - *, 0

; ---------------------------------------------------------------------------------------------
        !zone TrackFrame
; One frame of each track, X = 2 down to 0: wave program, pulse program, continuous command,
; pitch; then the filter program and the SID registers. The wave program's jump rows and rare
; cases lie in front of the routine, within a branch of it.
TrackFrameWaveCases
.pauses                                 ; Y = a pause row that the jump row FrameTemp jumps back
        sty FrameTemp + 1               ; to: when only pause rows lie between them, nothing
-       iny                             ; changes any more, and the program halts
        cpy FrameTemp
        beq .halt
        lda WaveControl,y
        ora WaveNote,y
        beq -
        ldy FrameTemp + 1
        jmp .nextWaveRow
.halt
        lda TrackFlags,x
        ora #FLAG_WAVE_HALTED
        sta TrackFlags,x
        jmp TrackFramePulse
.jump                                   ; Y = the jump row
        sty FrameTemp
        lda WaveNote,y
        tay
        lda WaveControl,y
        beq .keepAfterJump
        cmp #JUMP_ROW
        beq .halt                       ; a jump onto a jump row halts the program
        dec FrameTemp
        cpy FrameTemp
        bne .row
        ; A row that the jump behind it repeats every frame: once it leaves waveform and note
        ; as they are, every later frame does the same, and the program halts.
        cmp TrackWaveform,x
        bne .row
        lda WaveNote,y
        cmp TrackWaveNote,x
        beq .halt
        cmp #$80
        beq .halt
        bne .note                       ; always
.keepAfterJump
        lda WaveNote,y
        bne .note
        cpy FrameTemp                   ; a pause row jumped back to
        bcc .pauses
        bcs .nextWaveRow                ; always
.keepWaveform                           ; waveform $00 keeps the one playing; the row
        lda WaveNote,y                  ; {$00, $00} pauses the program for a frame
        bne .note
        beq .nextWaveRow                ; always
        !fill 5, 0                      ; keeps the frame code's branches where they are
TrackFrame
        lda TrackFlags,x
        bmi +                           ; FLAG_SOUNDING
        dex                             ; no note yet: on to the next track
        bpl TrackFrame
        jmp FilterFrame
+       and #FLAG_TEST_FRAME | FLAG_WAVE_HALTED
        beq .wave
        and #FLAG_WAVE_HALTED
        bne TrackFramePulse
        lda TrackFlags,x                ; the wave program starts on the next frame
        and #!FLAG_TEST_FRAME & $ff
        sta TrackFlags,x
        lda #TEST_AND_GATE              ; the note start has marked the envelope to be written
        sta TrackWaveform,x
        jmp TrackFramePulseStart
.wave
        ldy TrackWaveRow,x
        lda WaveControl,y
        beq .keepWaveform
        cmp #JUMP_ROW
        beq .jump
.row
        cmp TrackWaveform,x
        beq +
        sta TrackWaveform,x
        sta TrackEnvelopeDirty,x        ; the waveform is not 0 here
+       lda WaveNote,y
.note
        cmp #$80
        beq .nextWaveRow
        cmp TrackWaveNote,x             ; the same note keeps the pitch
        beq .nextWaveRow
        sta TrackWaveNote,x
        +PitchChanged
.nextWaveRow
        iny
        tya
        sta TrackWaveRow,x

        !zone TrackFramePulse
; On to the running continuous command of track X, or to the pitch when none runs.
        !macro CommandOrPitch {
                lda TrackCommand,x
                beq TrackFramePitch
                jmp TrackFrameContinuous
        }
; The pulse program: a modulation runs on here; a new row is read behind the command check,
; which jumps over it.
TrackFramePulse
        lda TrackPulseCount,x
        beq TrackFramePulseRow
.modulate
        clc
        lda TrackPulseLow,x
        adc TrackPulseDeltaLow,x
        sta TrackPulseLow,x
        ldy SIDChannelOffset,x
        sta SID + 2,y
        lda TrackPulseDeltaHigh,x       ; the high bits stay when the step's high part and the
        adc #0                          ; carry cancel out (0 and 0, or -1 and 1); else the
        beq +                           ; carry is clear here
        adc TrackPulseHigh,x
        and #$0f
        sta TrackPulseHigh,x
        sta SID + 3,y
+       dec TrackPulseCount,x

TrackFrameCommand
        +CommandOrPitch

TrackFramePulseRow
        lda TrackFlags,x
        lsr                             ; FLAG_PULSE_HALTED
        bcs TrackFrameCommand
TrackFramePulseStart                    ; a note's first frame: no modulation runs, none has halted
        ldy TrackPulseRow,x
        lda PulseA,y
        bmi .set
        cmp #JUMP_ROW
        bne .modulation
        lda PulseC,y                    ; the row jumped to is the row read
        sta TrackPulseRow,x
        tay
        lda PulseA,y
        bmi .set
        cmp #JUMP_ROW
        beq .halt
.modulation
        and #$0f                        ; the step's high bits, sign-extended
        cmp #$08
        bcc +
        ora #$f0
+       sta TrackPulseDeltaHigh,x
        lda PulseC,y
        beq .halt                       ; no frames: the program halts on this row
        sta TrackPulseCount,x
        lda PulseB,y
        sta TrackPulseDeltaLow,x
        inc TrackPulseRow,x
        jmp .modulate
.halt
        lda TrackFlags,x
        ora #FLAG_PULSE_HALTED
        sta TrackFlags,x
        +CommandOrPitch
.set
        inc TrackPulseRow,x
        and #$0f
        sta TrackPulseHigh,x
        lda PulseB,y
        sta TrackPulseLow,x
        ldy SIDChannelOffset,x
        sta SID + 2,y
        lda TrackPulseHigh,x
        sta SID + 3,y
        +CommandOrPitch

        !zone TrackFramePitch
; Without a continuous command: the frequency is worked out anew only when a note, wave note or
; arpeggio value has changed; the offset and the arpeggio count only while a command runs.
TrackFramePitch
        ldy TrackPitchIndex,x
        bpl TrackFrameNext
        +PitchIndex 0
        sta TrackPitchIndex,x
        tay
        lda FreqLo,y
        sta TrackFrequencyLow,x
        lda FreqHi,y
TrackFrameFrequencyOut                  ; A = the high byte, TrackFrequencyLow set
        sta TrackFrequencyHigh,x
        ldy SIDChannelOffset,x
        sta SID + 1,y
        lda TrackFrequencyLow,x
        sta SID,y
TrackFrameNext
        dex
        bmi FilterFrame                 ; on to the filter program and the SID writes
        jmp TrackFrame

; ---------------------------------------------------------------------------------------------
        !zone FilterFrame
; The song's filter program, once it has been started. Its rows wrap at the table's end. The
; 12-bit cutoff x is kept as the SID takes it: FilterCutoffHigh = x >> 4 goes to $D416 as it
; is, FilterCutoffLow = x & $0F to $D415 shifted right once; the step is kept the same way.
; Cutoff, routing and passband are written when a row sets or moves them, so none is written
; before the program starts or while it is halted. The row work lies in front of the routine,
; within a branch of it.
FilterFrameRow
.modulation
        sta FilterDeltaHigh
        lda FilterB,y
        and #$0f
        sta FilterDeltaLow
        lda FilterC,y                   ; c + 1 frames: this one and c more
        sta FilterCount
        iny
        sty FilterRow
        bne .modulate                   ; always: the row was below FILTER_ROWS
.halt
        lsr FilterActive                ; FILTER_RUNS becomes FILTER_HALTED: the frames after it
        jmp WriteSID                    ; look at one bit
        !fill 2, 0                      ; keeps the frame code behind FilterFrame where it is
.row
        lda FilterRow
        and #FILTER_ROWS - 1
        tay
        lda FilterA,y
        cmp #JUMP_ROW
        bne +
        lda FilterC,y
        and #FILTER_ROWS - 1
        tay
        lda FilterA,y
        cmp #JUMP_ROW
        beq .halt
+       tax                             ; the row's 12-bit value in the form of the cutoff:
        eor FilterB,y                   ; bits 4-11 in A, bits 0-3 in FilterB: A's low nibble
        and #$0f                        ; below the high nibble of B, then the two nibbles
        eor FilterB,y                   ; swap places
        asl
        adc #$80
        rol
        asl
        adc #$80
        rol
        cpx #$80
        bcc .modulation
        sta FilterCutoffHigh
        sta SID_FILTER_CUTOFF_HIGH
        lda FilterB,y
        and #$0f
        sta FilterCutoffLow
        lsr
        sta SID_FILTER_CUTOFF_LOW
        txa
        and #$70
        sta FilterPassband
        lda FilterC,y
        sta SID_FILTER_CONTROL
        iny
        sty FilterRow
        bne WriteSID                    ; always
FilterFrame
        bit FilterActive
        bpl .done                       ; not started, or halted
        lda FilterCount
        beq .row
        dec FilterCount
.modulate
        clc
        lda FilterCutoffLow
        adc FilterDeltaLow
        cmp #$10                        ; carry into the high byte
        and #$0f
        sta FilterCutoffLow
        lda FilterCutoffHigh
        adc FilterDeltaHigh
        sta FilterCutoffHigh
        sta SID_FILTER_CUTOFF_HIGH
        lda FilterCutoffLow
        lsr
        sta SID_FILTER_CUTOFF_LOW
.done

; ---------------------------------------------------------------------------------------------
        !zone WriteSID
; Attack/decay, sustain/release and control of each voice whose TrackEnvelopeDirty is set, in
; this order, then mode and volume (every frame: an editor may change MainVolume).
; While the gate is on, the release nibble goes out as 0, the track's release only with the
; gate off: so the envelope's rate counter cannot run past the attack's rate between the
; sustain/release write and the gate-on write of a note start, which would hold the attack back
; for a whole round of the counter (some 33 ms); a release nibble means nothing before the gate
; goes off.
        !macro WriteEnvelope .track {
                lda TrackEnvelopeDirty + .track
                beq .clean
                lda #0
                sta TrackEnvelopeDirty + .track
                lda TrackAD + .track
                sta SID + 7 * .track + 5
                lda TrackWaveform + .track
                and TrackGateMask + .track
                tay
                lsr                             ; the gate bit
                lda TrackSR + .track
                bcc +
                and #$f0
+               sta SID + 7 * .track + 6
                sty SID + 7 * .track + 4
.clean
        }
WriteSID
        +WriteEnvelope 0
        +WriteEnvelope 1
        +WriteEnvelope 2
        lda FilterPassband
        ora MainVolume
        sta SID_MODE_VOLUME             ; on to the early work

        !zone EarlyWork
; After the SID writes: when the next update starts a row or is the hard restart frame, its
; track work (TrackRow or HardRestartLookAhead) runs now for the tracks
; from 2 down while this update has started or decoded fewer than WorkLimit events (a decode
; that reads the order list on to a new sequence counts twice, one that ends it three times);
; NextWorkTrack is left at the first track that the next update still has to do, $FF when none.
EarlyWork
        ldy RowTimer
        beq .row
        cpy HardRestartFrame
        bne .return
        ldx #TRACK_COUNT - 1
--      lda WorkUnits                   ; the room is looked at before the first track and
        cmp WorkLimit                   ; after each event's work: a track whose event goes on
        bcs .stop                       ; adds none; no room left: the next update does the rest
-       lda TrackTickCounter,x
        bne +                           ; the event goes on: nothing to look at
        jsr HardRestartLookAhead
        dex
        bpl --
        bmi .stop
+       dex
        bpl -
        bmi .stop                       ; always
.row
        ldx #TRACK_COUNT - 1
--      lda WorkUnits
        cmp WorkLimit
        bcs .stop
-       lda TrackTickCounter,x
        bne +
        jsr TrackRowEvent
        dex
        bpl --
        bmi .stop
+       dec TrackTickCounter,x          ; a continuation row
        dex
        bpl -
.stop
        stx NextWorkTrack
.return
        rts

; ---------------------------------------------------------------------------------------------
        !zone TrackFrameContinuous
; The running continuous command of track X (A = its command byte), then the frequency: from the
; pitch index, worked out anew only when a note, wave note or arpeggio value has changed, plus
; the offset, which the command moves (TrackFrameOffset). The arpeggio keeps the offset it
; started with. Out of line: most frames run no command.
TrackFrameContinuous
        tay                             ; types 0 to 3
        lda CommandType - COMMAND_BYTE,y
        beq .slide
        lsr
        bne .portamentoOrArpeggio       ; 2 or 3
.vibrato                                ; 1, running on into the frequency
        clc
        lda TrackOffsetLow,x
        adc TrackVibratoStepLow,x
        sta TrackOffsetLow,x
        lda TrackOffsetHigh,x
        adc TrackVibratoStepHigh,x
        sta TrackOffsetHigh,x
        dec TrackEffectCounter,x
        bne +
        lda TrackVibratoSpeed,x         ; the swing turns
        sta TrackEffectCounter,x
        sec
        lda #0
        sbc TrackVibratoStepLow,x
        sta TrackVibratoStepLow,x
        lda #0
        sbc TrackVibratoStepHigh,x
        sta TrackVibratoStepHigh,x
+
TrackFrameOffset
        ldy TrackPitchIndex,x
        bpl .frequency
TrackFrameArpStep
        jsr PitchIndex
        sta TrackPitchIndex,x
.frequency
        clc
        lda FreqLo,y
        adc TrackOffsetLow,x
        sta TrackFrequencyLow,x
        lda FreqHi,y
        adc TrackOffsetHigh,x
        jmp TrackFrameFrequencyOut
.slide
        clc
        lda TrackOffsetLow,x
        adc CommandParam2 - COMMAND_BYTE,y
        sta TrackOffsetLow,x
        lda TrackOffsetHigh,x
        adc CommandParam1 - COMMAND_BYTE,y
        sta TrackOffsetHigh,x
        jmp TrackFrameOffset
.portamentoOrArpeggio
        bcc .portamento                 ; 2
        lda TrackEffectCounter,x        ; 3: arpeggio
        beq +
        dec TrackEffectCounter,x
        ldy TrackPitchIndex,x           ; between its steps
        bmi TrackFrameArpStep
        jmp TrackFrameNext
+       lda CommandParam1 - COMMAND_BYTE,y
        sta TrackEffectCounter,x
        ldy TrackArpRow,x
        lda Arp,y
        cmp #ARP_JUMP
        bne +
        ldy TrackCommand,x              ; back to the start row in the same frame
        lda CommandParam2 - COMMAND_BYTE,y
        and #ARP_ROWS - 1
        tay
        lda Arp,y
        cmp #ARP_JUMP
        bne +
        lda #0
+       sta TrackArpValue,x
        iny
        tya
        and #ARP_ROWS - 1
        sta TrackArpRow,x
        jmp TrackFrameArpStep
.portamento
        lda CommandParam1 - COMMAND_BYTE,y
        bmi .reached                    ; $8000 and above arrive at once
        lda TrackOffsetHigh,x
        bmi .glideUp
        sec
        lda TrackOffsetLow,x
        sbc CommandParam2 - COMMAND_BYTE,y
        sta FrameTemp
        lda TrackOffsetHigh,x
        sbc CommandParam1 - COMMAND_BYTE,y
        bcc .reached
        bcs .glide
.glideUp
        clc
        lda TrackOffsetLow,x
        adc CommandParam2 - COMMAND_BYTE,y
        sta FrameTemp
        lda TrackOffsetHigh,x
        adc CommandParam1 - COMMAND_BYTE,y
        bcs .reached
.glide
        sta TrackOffsetHigh,x
        lda FrameTemp
        sta TrackOffsetLow,x
        jmp TrackFrameOffset
.reached
        lda #0
        sta TrackOffsetLow,x
        sta TrackOffsetHigh,x
        jmp TrackFrameOffset

; ---------------------------------------------------------------------------------------------
        !zone PitchIndex
; Y = the frequency table index of track X's pitch.
PitchIndex
        +PitchIndex 1
        tay
        rts
