; Working variables of the player. The per-track tables hold one byte per track, track 0
; first; DriverCommon names the ones an editor needs to start playback mid-song.

PlayState               !byte 0         ; bit 7: playing (set by Init, cleared by Stop)
SIDChannelOffset        !byte 0, 7, 14  ; each track's voice registers from $D400

; Init clears everything from here to ClearedVariablesEnd.
ClearedVariables
TempoStart              !byte 0         ; Tempo table row where the tempo program starts
TempoRow                !byte 0         ; Tempo table row of the next sequence row
TempoHold               !byte 0         ; bit 7: every row lasts bits 0-6 + 1 frames (Tempo command)
RowTimer                !byte 0         ; frames left of the current sequence row
HardRestartFrame        !byte 0         ; RowTimer value of the hard restart frame before its
                                        ; count-down, 0: none
DemoSync                !byte 0         ; last demo flag value, for demos to poll (DriverCommon word 15)
DemoSyncNext            !byte 0         ; the value DemoSync takes with the next row
MainVolume              !byte 0         ; low nibble of $D418

FilterActive            !byte 0         ; FILTER_RUNS, FILTER_HALTED
FilterRow               !byte 0         ; Filter table row to run next
FilterCount             !byte 0         ; frames left of a cutoff modulation
FilterDeltaLow          !byte 0         ; 12-bit cutoff step: bits 0-3
FilterDeltaHigh         !byte 0         ; bits 4-11
FilterCutoffLow         !byte 0         ; 12-bit cutoff: bits 0-3
FilterCutoffHigh        !byte 0         ; bits 4-11, the value of $D416
FilterPassband          !byte 0         ; bits 4-6 of $D418

TrackTickCounter        !fill TRACK_COUNT, 0    ; continuation rows left of the current event
TrackOrderIndex         !fill TRACK_COUNT, 0    ; order list byte position to read next
TrackSequenceCursor     !fill TRACK_COUNT, 0    ; sequence byte position to read next
TrackDuration           !fill TRACK_COUNT, 0    ; running duration of the packed events
TrackSequenceIndex      !fill TRACK_COUNT, 0    ; sequence being played
TrackTranspose          !fill TRACK_COUNT, 0    ; signed half steps from the order list
TrackInstrument         !fill TRACK_COUNT, 0    ; $A0 + instrument, 0: none yet
TrackFlags              !fill TRACK_COUNT, 0    ; FLAG_... bits
TrackCommand            !fill TRACK_COUNT, 0    ; $C0 + running continuous command, 0: none
TrackNote               !fill TRACK_COUNT, 0    ; signed note with transposition
TrackWaveRow            !fill TRACK_COUNT, 0
TrackWaveNote           !fill TRACK_COUNT, 0    ; the wave program's note column value
TrackWaveform           !fill TRACK_COUNT, 0    ; control register before the gate mask
TrackGateMask           !fill TRACK_COUNT, 0    ; $FF gate on, $FE gate off
TrackAD                 !fill TRACK_COUNT, 0
TrackSR                 !fill TRACK_COUNT, 0
TrackPersistentAD       !fill TRACK_COUNT, 0
TrackPersistentSR       !fill TRACK_COUNT, 0
TrackPulseRow           !fill TRACK_COUNT, 0
TrackPulseCount         !fill TRACK_COUNT, 0    ; frames left of a pulse modulation
TrackPulseLow           !fill TRACK_COUNT, 0    ; 12-bit pulse width
TrackPulseHigh          !fill TRACK_COUNT, 0
TrackPulseDeltaLow      !fill TRACK_COUNT, 0    ; 12-bit pulse step
TrackPulseDeltaHigh     !fill TRACK_COUNT, 0
TrackEffectCounter      !fill TRACK_COUNT, 0    ; frames to the vibrato turn or arpeggio step
TrackVibratoSpeed       !fill TRACK_COUNT, 0    ; frames per vibrato swing
TrackVibratoStepLow     !fill TRACK_COUNT, 0    ; signed frequency step of the vibrato per frame
TrackVibratoStepHigh    !fill TRACK_COUNT, 0
TrackArpRow             !fill TRACK_COUNT, 0
TrackArpValue           !fill TRACK_COUNT, 0    ; half steps added by the arpeggio
TrackOffsetLow          !fill TRACK_COUNT, 0    ; slide, portamento and vibrato offset of the frequency
TrackOffsetHigh         !fill TRACK_COUNT, 0
TrackPitchIndex         !fill TRACK_COUNT, 0    ; frequency table index of the pitch, PITCH_CHANGED: anew
TrackFrequencyLow       !fill TRACK_COUNT, 0    ; frequency written to the SID
TrackFrequencyHigh      !fill TRACK_COUNT, 0
TrackEnvelopeDirty      !fill TRACK_COUNT, 0    ; not 0: AD, SR or control to be written
EventVibratoHigh        !fill TRACK_COUNT, 0    ; bit 7: the event's vibrato step worked out ahead, high byte
ClearedVariablesEnd

        !if ClearedVariablesEnd - ClearedVariables > 128 {
                !error "Init clears at most 128 variables"
        }

; The next event of each track as decoded from its sequence by the hard restart look-ahead, a
; frame or two before its row (a row too short for one decodes its events when it starts them).
; Each holds the byte read at its place: below $C0 no command, below $A0 no instrument (then
; below $80 no duration byte, the byte is the note; $90-$9F tied). A tie wins over an instrument
; byte: EventInstrument holds the duration byte.
EventCommand            !fill TRACK_COUNT, 0    ; $C0 + command
EventInstrument         !fill TRACK_COUNT, 0    ; $A0 + instrument
EventNote               !fill TRACK_COUNT, 0
EventVibratoLow         !fill TRACK_COUNT, 0    ; the low byte of it

; From TrackTickCounter to here the per-track variables lie TRACK_COUNT bytes apart: a page
; starts on one of them or none of them crosses it (VARIABLES in qmrdriver.asm sees to it).
        !if (>TrackTickCounter != >(EventVibratoLow + TRACK_COUNT - 1)) & (((>(EventVibratoLow + TRACK_COUNT - 1)) * $100 - TrackTickCounter) % TRACK_COUNT != 0) {
                !error "a per-track variable crosses a page"
        }

NextWorkTrack           !byte STOPPED   ; next track whose work of the next update is due, $FF: none
SearchBudget            !byte 0         ; loops and empty sequences the order list search may still
                                        ; pass; set by Init, ORDER_SEARCH_BUDGET between searches

; Scratch bytes of one update.
WorkUnits               !byte 0         ; WORK_UNITS_BASE + the events started or decoded in this
                                        ; update, weighted
WorkLimit               !byte 0         ; WORK_UNITS_BASE + EARLY_WORK_UNITS + the tracks that have
                                        ; not sounded yet
CommandType0            !byte 0         ; type of the command being started
