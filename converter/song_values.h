#pragma once

// Table kinds and the byte values of table rows, events and order list entries that the
// converters hand to the song interface, named once for the interface and every converter.

namespace QMR
{
    // Table kinds: instruments, commands and the tables the driver names "Wave", "Pulse",
    // "Filter", "HR", "Arp", "Tempo" and "Init".
    namespace TableKind
    {
        constexpr int Instruments = 0;
        constexpr int Commands = 1;
        constexpr int Wave = 2;
        constexpr int Pulse = 3;
        constexpr int Filter = 4;
        constexpr int HR = 5;
        constexpr int Arp = 6;
        constexpr int Tempo = 7;
        constexpr int Init = 8;
        constexpr int Count = 9;
    }

    // Flag bits of an instrument row.
    namespace InstrumentFlag
    {
        constexpr unsigned char HardRestart = 0x80;
        constexpr unsigned char Filter = 0x40;
        constexpr unsigned char Legato = 0x20;
        constexpr unsigned char TestGate = 0x10;
    }

    // Command types in the first byte of a command table row.
    namespace CommandType
    {
        constexpr unsigned char Slide = 0x00;
        constexpr unsigned char Vibrato = 0x01;
        constexpr unsigned char Portamento = 0x02;
        constexpr unsigned char Arpeggio = 0x03;
        constexpr unsigned char Adsr = 0x08;
        constexpr unsigned char FilterIndex = 0x0a;
        constexpr unsigned char WaveIndex = 0x0b;
        constexpr unsigned char Tempo = 0xfe;
    }

    // A table row with this byte in its marker column ends a run and wraps (to the row in its
    // target column where the table has one).
    constexpr unsigned char WrapMarker = 0x7f;

    // The instrument, command and note bytes of one sequence event.
    namespace EventValue
    {
        constexpr unsigned char InstrumentCount = 0x20;
        constexpr unsigned char NoInstrument = 0x80;
        constexpr unsigned char TiedNote = 0x90;
        constexpr unsigned char CommandCount = 0x40;
        constexpr unsigned char NoCommand = 0x80;
        constexpr unsigned char NoteOff = 0x00;
        constexpr unsigned char FirstNote = 0x01;
        constexpr unsigned char LastNote = 0x6f;
        constexpr unsigned char NoteGoesOn = 0x7e;
    }

    // The transposition byte of an order list entry that plays its sequence as written.
    constexpr unsigned char NoTransposition = 0xa0;
}
