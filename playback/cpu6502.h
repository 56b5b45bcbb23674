#pragma once

// A cycle-exact NMOS 6502 of the documented instruction set over C64Ram, made to call player
// routines: BRK and every undocumented opcode stop it with a fault instead of being emulated.
#include <cstdint>
#include <string>
#include <vector>

#include "playback/c64_ram.h"

namespace Playback
{
    namespace Flag
    {
        constexpr std::uint8_t Carry = 0x01;
        constexpr std::uint8_t Zero = 0x02;
        constexpr std::uint8_t InterruptDisable = 0x04;
        constexpr std::uint8_t Decimal = 0x08;
        constexpr std::uint8_t Break = 0x10;
        constexpr std::uint8_t Unused = 0x20;
        constexpr std::uint8_t Overflow = 0x40;
        constexpr std::uint8_t Negative = 0x80;
    }

    struct CpuRegisters
    {
        std::uint8_t m_A = 0;
        std::uint8_t m_X = 0;
        std::uint8_t m_Y = 0;
        std::uint8_t m_S = 0xFF;
        std::uint8_t m_P = Flag::Unused | Flag::InterruptDisable;
        std::uint16_t m_PC = 0;
    };

    enum class CallOutcome
    {
        Returned,       // the routine came back to the caller with RTS
        Break,          // a BRK was fetched
        IllegalOpcode,  // an undocumented opcode was fetched
        CycleLimit      // the routine was still running when the cycle budget ran out
    };

    struct CallResult
    {
        CallOutcome m_Outcome = CallOutcome::Returned;
        // Cycles from the JSR into the routine up to and including its final RTS (or the fault).
        std::uint64_t m_Cycles = 0;
        // Address and opcode of the instruction that faulted.
        std::uint16_t m_FaultAddress = 0;
        std::uint8_t m_FaultOpcode = 0;
        // Stack pointer before the call and after the return; a balanced routine leaves it as it was.
        std::uint8_t m_StackBefore = 0;
        std::uint8_t m_StackAfter = 0;

        bool Succeeded() const { return m_Outcome == CallOutcome::Returned && m_StackBefore == m_StackAfter; }
    };

    // "returned after 123 cycles", "BRK at $1234", "illegal opcode $02 at $1234", ...
    std::string DescribeCall(const CallResult& inResult);

    class Cpu6502
    {
    public:
        // The address the simulated JSR of Call() returns to; reaching it ends the call.
        static constexpr std::uint16_t ReturnAddress = 0xFFF0;

        explicit Cpu6502(C64Ram& inRam) : m_Ram(inRam) { }

        // Calls the subroutine at inAddress with A = inA (X, Y and P keep their values), as a JSR
        // from ReturnAddress would, and runs until it returns, faults or has used inCycleLimit cycles.
        CallResult Call(std::uint16_t inAddress, std::uint8_t inA, std::uint64_t inCycleLimit);

        // While set, every instruction adds its cycles to the entry of its address in the list
        // (65,536 entries); nullptr stops the counting.
        void CountCyclesByAddress(std::vector<std::uint32_t>* inCycles);

        CpuRegisters& Registers() { return m_Registers; }
        const CpuRegisters& Registers() const { return m_Registers; }

    private:
        struct StepResult
        {
            CallOutcome m_Outcome;  // Returned when the instruction ran, else the fault it met
            unsigned m_Cycles;
        };

        StepResult Step();

        std::uint8_t Read(std::uint16_t inAddress) const { return m_Ram.Read(inAddress); }
        void Write(std::uint16_t inAddress, std::uint8_t inValue) { m_Ram.Write(inAddress, inValue); }
        std::uint16_t ReadWord(std::uint16_t inAddress) const;
        std::uint16_t ReadZeroPageWord(std::uint8_t inAddress) const;
        std::uint8_t FetchByte() { return Read(m_Registers.m_PC++); }
        std::uint16_t FetchWord();

        void Push(std::uint8_t inValue);
        std::uint8_t Pull();
        void PushWord(std::uint16_t inValue);
        std::uint16_t PullWord();

        void SetFlag(std::uint8_t inFlag, bool inSet);
        bool IsSet(std::uint8_t inFlag) const { return (m_Registers.m_P & inFlag) != 0; }
        std::uint8_t SetZeroNegative(std::uint8_t inValue);

        void AddWithCarry(std::uint8_t inValue);
        void SubtractWithCarry(std::uint8_t inValue);
        void Compare(std::uint8_t inRegister, std::uint8_t inValue);
        std::uint8_t ShiftLeft(std::uint8_t inValue, bool inCarryIn);
        std::uint8_t ShiftRight(std::uint8_t inValue, bool inCarryIn);
        unsigned Branch(bool inTaken, std::uint8_t inOffset);

        C64Ram& m_Ram;
        CpuRegisters m_Registers;
        std::vector<std::uint32_t>* m_CyclesByAddress = nullptr;
    };
}
