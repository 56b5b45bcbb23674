; Working variables of the player. The per-track tables hold one byte per track, track 0
; first; DriverCommon names them so that an editor can start playback mid-song.

PlayState               !byte 0         ; 0 stopped, $80 playing
TempoRow                !byte 0         ; Tempo table row of the current sequence row
RowTimer                !byte 0         ; frames left of the current sequence row
DemoSync                !byte 0         ; last value of a demo flag command
FilterRow               !byte 0         ; Filter table row of the filter program
MainVolume              !byte 0         ; low nibble of $D418

TrackTickCounter        !fill TRACK_COUNT, 0
TrackOrderIndex         !fill TRACK_COUNT, 0
TrackSequenceCursor     !fill TRACK_COUNT, 0
TrackDuration           !fill TRACK_COUNT, 0
TrackSequenceIndex      !fill TRACK_COUNT, 0
TrackTranspose          !fill TRACK_COUNT, 0
TrackInstrument         !fill TRACK_COUNT, 0
TrackFlags              !fill TRACK_COUNT, 0

SIDChannelOffset        !byte 0, 7, 14
