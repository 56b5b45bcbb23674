/*
 * Interprets 6502 machine code one instruction at a time and counts its cycles. Call enters a
 * routine as a JSR would and repeats Step until the routine returns to a marker address, hits BRK
 * or an undocumented opcode, or exceeds its cycle limit. Step looks the opcode up in a table built
 * at compile time, works out the operand address, and then carries out the operation through the
 * flag, stack and arithmetic helpers. Registers and memory outlive a call, so one routine's stack
 * pointer and flags are what the next one starts with.
 */
#include "playback/cpu6502.h"

#include <array>
#include <cstdio>

#include "utils/assertion.h"

namespace Playback
{
    namespace
    {
        // Tells Step where the operand is and how many bytes follow the opcode. Accumulator is
        // kept apart from Implied because the shifts and rotates must know whether to work on A or
        // on memory.
        enum class Mode : std::uint8_t
        {
            Implied,
            Accumulator,
            Immediate,
            ZeroPage,
            ZeroPageX,
            ZeroPageY,
            Absolute,
            AbsoluteX,
            AbsoluteY,
            Indirect,
            IndirectX,
            IndirectY,
            Relative
        };

        // One operation for all its addressing modes; together with a Mode it makes up an opcode.
        enum class Op : std::uint8_t
        {
            Illegal,
            ADC, AND, ASL, BCC, BCS, BEQ, BIT, BMI, BNE, BPL, BRK, BVC, BVS, CLC,
            CLD, CLI, CLV, CMP, CPX, CPY, DEC, DEX, DEY, EOR, INC, INX, INY, JMP,
            JSR, LDA, LDX, LDY, LSR, NOP, ORA, PHA, PHP, PLA, PLP, ROL, ROR, RTI,
            RTS, SBC, SEC, SED, SEI, STA, STX, STY, TAX, TAY, TSX, TXA, TXS, TYA
        };

        struct Opcode
        {
            // The default matters: a table slot that no documented opcode fills stays Illegal, and
            // Step stops on it.
            Op m_Op = Op::Illegal;
            Mode m_Mode = Mode::Implied;
            std::uint8_t m_Cycles = 0;  // without the page crossing and branch penalties
        };

        // Pairs an opcode byte with its meaning, so the list below can be grouped by operation
        // instead of ordered by byte value.
        struct OpcodeEntry
        {
            std::uint8_t m_Code;
            Opcode m_Opcode;
        };

        // The 151 documented opcodes with their base cycle counts.
        constexpr OpcodeEntry DocumentedOpcodes[] = {
            {0x69, {Op::ADC, Mode::Immediate, 2}}, {0x65, {Op::ADC, Mode::ZeroPage, 3}}, {0x75, {Op::ADC, Mode::ZeroPageX, 4}},
            {0x6D, {Op::ADC, Mode::Absolute, 4}}, {0x7D, {Op::ADC, Mode::AbsoluteX, 4}}, {0x79, {Op::ADC, Mode::AbsoluteY, 4}},
            {0x61, {Op::ADC, Mode::IndirectX, 6}}, {0x71, {Op::ADC, Mode::IndirectY, 5}},
            {0x29, {Op::AND, Mode::Immediate, 2}}, {0x25, {Op::AND, Mode::ZeroPage, 3}}, {0x35, {Op::AND, Mode::ZeroPageX, 4}},
            {0x2D, {Op::AND, Mode::Absolute, 4}}, {0x3D, {Op::AND, Mode::AbsoluteX, 4}}, {0x39, {Op::AND, Mode::AbsoluteY, 4}},
            {0x21, {Op::AND, Mode::IndirectX, 6}}, {0x31, {Op::AND, Mode::IndirectY, 5}},
            {0x0A, {Op::ASL, Mode::Accumulator, 2}}, {0x06, {Op::ASL, Mode::ZeroPage, 5}}, {0x16, {Op::ASL, Mode::ZeroPageX, 6}},
            {0x0E, {Op::ASL, Mode::Absolute, 6}}, {0x1E, {Op::ASL, Mode::AbsoluteX, 7}},
            {0x90, {Op::BCC, Mode::Relative, 2}}, {0xB0, {Op::BCS, Mode::Relative, 2}}, {0xF0, {Op::BEQ, Mode::Relative, 2}},
            {0x30, {Op::BMI, Mode::Relative, 2}}, {0xD0, {Op::BNE, Mode::Relative, 2}}, {0x10, {Op::BPL, Mode::Relative, 2}},
            {0x50, {Op::BVC, Mode::Relative, 2}}, {0x70, {Op::BVS, Mode::Relative, 2}},
            {0x24, {Op::BIT, Mode::ZeroPage, 3}}, {0x2C, {Op::BIT, Mode::Absolute, 4}},
            {0x00, {Op::BRK, Mode::Implied, 7}},
            {0x18, {Op::CLC, Mode::Implied, 2}}, {0xD8, {Op::CLD, Mode::Implied, 2}}, {0x58, {Op::CLI, Mode::Implied, 2}},
            {0xB8, {Op::CLV, Mode::Implied, 2}},
            {0xC9, {Op::CMP, Mode::Immediate, 2}}, {0xC5, {Op::CMP, Mode::ZeroPage, 3}}, {0xD5, {Op::CMP, Mode::ZeroPageX, 4}},
            {0xCD, {Op::CMP, Mode::Absolute, 4}}, {0xDD, {Op::CMP, Mode::AbsoluteX, 4}}, {0xD9, {Op::CMP, Mode::AbsoluteY, 4}},
            {0xC1, {Op::CMP, Mode::IndirectX, 6}}, {0xD1, {Op::CMP, Mode::IndirectY, 5}},
            {0xE0, {Op::CPX, Mode::Immediate, 2}}, {0xE4, {Op::CPX, Mode::ZeroPage, 3}}, {0xEC, {Op::CPX, Mode::Absolute, 4}},
            {0xC0, {Op::CPY, Mode::Immediate, 2}}, {0xC4, {Op::CPY, Mode::ZeroPage, 3}}, {0xCC, {Op::CPY, Mode::Absolute, 4}},
            {0xC6, {Op::DEC, Mode::ZeroPage, 5}}, {0xD6, {Op::DEC, Mode::ZeroPageX, 6}}, {0xCE, {Op::DEC, Mode::Absolute, 6}},
            {0xDE, {Op::DEC, Mode::AbsoluteX, 7}},
            {0xCA, {Op::DEX, Mode::Implied, 2}}, {0x88, {Op::DEY, Mode::Implied, 2}},
            {0x49, {Op::EOR, Mode::Immediate, 2}}, {0x45, {Op::EOR, Mode::ZeroPage, 3}}, {0x55, {Op::EOR, Mode::ZeroPageX, 4}},
            {0x4D, {Op::EOR, Mode::Absolute, 4}}, {0x5D, {Op::EOR, Mode::AbsoluteX, 4}}, {0x59, {Op::EOR, Mode::AbsoluteY, 4}},
            {0x41, {Op::EOR, Mode::IndirectX, 6}}, {0x51, {Op::EOR, Mode::IndirectY, 5}},
            {0xE6, {Op::INC, Mode::ZeroPage, 5}}, {0xF6, {Op::INC, Mode::ZeroPageX, 6}}, {0xEE, {Op::INC, Mode::Absolute, 6}},
            {0xFE, {Op::INC, Mode::AbsoluteX, 7}},
            {0xE8, {Op::INX, Mode::Implied, 2}}, {0xC8, {Op::INY, Mode::Implied, 2}},
            {0x4C, {Op::JMP, Mode::Absolute, 3}}, {0x6C, {Op::JMP, Mode::Indirect, 5}},
            {0x20, {Op::JSR, Mode::Absolute, 6}},
            {0xA9, {Op::LDA, Mode::Immediate, 2}}, {0xA5, {Op::LDA, Mode::ZeroPage, 3}}, {0xB5, {Op::LDA, Mode::ZeroPageX, 4}},
            {0xAD, {Op::LDA, Mode::Absolute, 4}}, {0xBD, {Op::LDA, Mode::AbsoluteX, 4}}, {0xB9, {Op::LDA, Mode::AbsoluteY, 4}},
            {0xA1, {Op::LDA, Mode::IndirectX, 6}}, {0xB1, {Op::LDA, Mode::IndirectY, 5}},
            {0xA2, {Op::LDX, Mode::Immediate, 2}}, {0xA6, {Op::LDX, Mode::ZeroPage, 3}}, {0xB6, {Op::LDX, Mode::ZeroPageY, 4}},
            {0xAE, {Op::LDX, Mode::Absolute, 4}}, {0xBE, {Op::LDX, Mode::AbsoluteY, 4}},
            {0xA0, {Op::LDY, Mode::Immediate, 2}}, {0xA4, {Op::LDY, Mode::ZeroPage, 3}}, {0xB4, {Op::LDY, Mode::ZeroPageX, 4}},
            {0xAC, {Op::LDY, Mode::Absolute, 4}}, {0xBC, {Op::LDY, Mode::AbsoluteX, 4}},
            {0x4A, {Op::LSR, Mode::Accumulator, 2}}, {0x46, {Op::LSR, Mode::ZeroPage, 5}}, {0x56, {Op::LSR, Mode::ZeroPageX, 6}},
            {0x4E, {Op::LSR, Mode::Absolute, 6}}, {0x5E, {Op::LSR, Mode::AbsoluteX, 7}},
            {0xEA, {Op::NOP, Mode::Implied, 2}},
            {0x09, {Op::ORA, Mode::Immediate, 2}}, {0x05, {Op::ORA, Mode::ZeroPage, 3}}, {0x15, {Op::ORA, Mode::ZeroPageX, 4}},
            {0x0D, {Op::ORA, Mode::Absolute, 4}}, {0x1D, {Op::ORA, Mode::AbsoluteX, 4}}, {0x19, {Op::ORA, Mode::AbsoluteY, 4}},
            {0x01, {Op::ORA, Mode::IndirectX, 6}}, {0x11, {Op::ORA, Mode::IndirectY, 5}},
            {0x48, {Op::PHA, Mode::Implied, 3}}, {0x08, {Op::PHP, Mode::Implied, 3}}, {0x68, {Op::PLA, Mode::Implied, 4}},
            {0x28, {Op::PLP, Mode::Implied, 4}},
            {0x2A, {Op::ROL, Mode::Accumulator, 2}}, {0x26, {Op::ROL, Mode::ZeroPage, 5}}, {0x36, {Op::ROL, Mode::ZeroPageX, 6}},
            {0x2E, {Op::ROL, Mode::Absolute, 6}}, {0x3E, {Op::ROL, Mode::AbsoluteX, 7}},
            {0x6A, {Op::ROR, Mode::Accumulator, 2}}, {0x66, {Op::ROR, Mode::ZeroPage, 5}}, {0x76, {Op::ROR, Mode::ZeroPageX, 6}},
            {0x6E, {Op::ROR, Mode::Absolute, 6}}, {0x7E, {Op::ROR, Mode::AbsoluteX, 7}},
            {0x40, {Op::RTI, Mode::Implied, 6}}, {0x60, {Op::RTS, Mode::Implied, 6}},
            {0xE9, {Op::SBC, Mode::Immediate, 2}}, {0xE5, {Op::SBC, Mode::ZeroPage, 3}}, {0xF5, {Op::SBC, Mode::ZeroPageX, 4}},
            {0xED, {Op::SBC, Mode::Absolute, 4}}, {0xFD, {Op::SBC, Mode::AbsoluteX, 4}}, {0xF9, {Op::SBC, Mode::AbsoluteY, 4}},
            {0xE1, {Op::SBC, Mode::IndirectX, 6}}, {0xF1, {Op::SBC, Mode::IndirectY, 5}},
            {0x38, {Op::SEC, Mode::Implied, 2}}, {0xF8, {Op::SED, Mode::Implied, 2}}, {0x78, {Op::SEI, Mode::Implied, 2}},
            {0x85, {Op::STA, Mode::ZeroPage, 3}}, {0x95, {Op::STA, Mode::ZeroPageX, 4}}, {0x8D, {Op::STA, Mode::Absolute, 4}},
            {0x9D, {Op::STA, Mode::AbsoluteX, 5}}, {0x99, {Op::STA, Mode::AbsoluteY, 5}}, {0x81, {Op::STA, Mode::IndirectX, 6}},
            {0x91, {Op::STA, Mode::IndirectY, 6}},
            {0x86, {Op::STX, Mode::ZeroPage, 3}}, {0x96, {Op::STX, Mode::ZeroPageY, 4}}, {0x8E, {Op::STX, Mode::Absolute, 4}},
            {0x84, {Op::STY, Mode::ZeroPage, 3}}, {0x94, {Op::STY, Mode::ZeroPageX, 4}}, {0x8C, {Op::STY, Mode::Absolute, 4}},
            {0xAA, {Op::TAX, Mode::Implied, 2}}, {0xA8, {Op::TAY, Mode::Implied, 2}}, {0xBA, {Op::TSX, Mode::Implied, 2}},
            {0x8A, {Op::TXA, Mode::Implied, 2}}, {0x9A, {Op::TXS, Mode::Implied, 2}}, {0x98, {Op::TYA, Mode::Implied, 2}},
        };

        // Spreads the list over all 256 byte values, leaving those not listed at the Illegal
        // default with 0 cycles.
        constexpr std::array<Opcode, 256> MakeOpcodeTable()
        {
            std::array<Opcode, 256> table{};
            for (const OpcodeEntry& entry : DocumentedOpcodes)
                table[entry.m_Code] = entry.m_Opcode;
            return table;
        }

        // Indexed directly by the fetched byte, which cannot be out of range.
        constexpr std::array<Opcode, 256> OpcodeTable = MakeOpcodeTable();

        // Reads through an indexed address pay one cycle more when the index crosses a page;
        // stores and read-modify-write instructions always take their full count.
        constexpr bool PaysPageCrossing(Op inOp)
        {
            switch (inOp)
            {
            case Op::ADC: case Op::AND: case Op::CMP: case Op::EOR: case Op::LDA:
            case Op::LDX: case Op::LDY: case Op::ORA: case Op::SBC:
                return true;
            default:
                return false;
            }
        }

        // A page is 256 bytes, so only the high bytes count: $12FF to $1300 crosses, $1200 to
        // $12FF does not.
        constexpr bool CrossesPage(std::uint16_t inFrom, std::uint16_t inTo) { return (inFrom & 0xFF00) != (inTo & 0xFF00); }
    }

    // Turns a result into text for failure messages, with only the details that matter for its
    // outcome.
    std::string DescribeCall(const CallResult& inResult)
    {
        char text[96];
        switch (inResult.m_Outcome)
        {
        case CallOutcome::Returned:
            // Both stack values are shown because a routine can return and still count as failed
            // when it leaves the stack unbalanced. The cast makes the 64-bit count match %llu on
            // platforms where the types differ.
            std::snprintf(text, sizeof(text), "returned after %llu cycles, stack $%02X before and $%02X after",
                          static_cast<unsigned long long>(inResult.m_Cycles), inResult.m_StackBefore, inResult.m_StackAfter);
            break;
        case CallOutcome::Break:
            std::snprintf(text, sizeof(text), "BRK at $%04X", inResult.m_FaultAddress);
            break;
        case CallOutcome::IllegalOpcode:
            std::snprintf(text, sizeof(text), "illegal opcode $%02X at $%04X", inResult.m_FaultOpcode, inResult.m_FaultAddress);
            break;
        case CallOutcome::CycleLimit:
            std::snprintf(text, sizeof(text), "still running at $%04X after %llu cycles", inResult.m_FaultAddress,
                          static_cast<unsigned long long>(inResult.m_Cycles));
            break;
        }
        return text;
    }

    // Runs the routine at inAddress with inA in the accumulator; X, Y, the flags and the stack
    // pointer stay as the last call left them. The result holds the outcome, the cycles and the
    // stack pointer before and after, plus the place and opcode of the stop when the routine did
    // not return in time.
    CallResult Cpu6502::Call(std::uint16_t inAddress, std::uint8_t inA, std::uint64_t inCycleLimit)
    {
        CallResult result;
        // Taken before the return address is pushed, so a routine that pulls as much as it pushes
        // ends with the same value in m_StackAfter.
        result.m_StackBefore = m_Registers.m_S;
        m_Registers.m_A = inA;
        // RTS adds one to the address it pulls, so one less is pushed to make the final RTS land
        // exactly on ReturnAddress, which ends the loop.
        PushWord(static_cast<std::uint16_t>(ReturnAddress - 1));
        m_Registers.m_PC = inAddress;

        std::uint64_t cycles = 6;  // the JSR that calls the routine
        // The limit is tested between instructions, so the last one may run past it. With a limit
        // of 100 and 98 cycles used, an RTS still executes and brings the count to 104.
        while (m_Registers.m_PC != ReturnAddress && cycles <= inCycleLimit)
        {
            // Kept because Step moves the PC; the cycles belong to the address of the instruction
            // that used them.
            const std::uint16_t address = m_Registers.m_PC;
            const StepResult step = Step();
            if (m_CyclesByAddress != nullptr)
                (*m_CyclesByAddress)[address] += step.m_Cycles;
            if (step.m_Outcome != CallOutcome::Returned)
            {
                // Step reports no cycles for a fault, so the count covers only the instructions
                // completed before it.
                result.m_Outcome = step.m_Outcome;
                break;
            }
            cycles += step.m_Cycles;
        }
        // Applies even if the routine has just reached ReturnAddress: a return that comes too late
        // counts as a cycle limit failure, not as a success.
        if (result.m_Outcome == CallOutcome::Returned && cycles > inCycleLimit)
            result.m_Outcome = CallOutcome::CycleLimit;

        result.m_Cycles = cycles;
        result.m_StackAfter = m_Registers.m_S;
        if (result.m_Outcome != CallOutcome::Returned)
        {
            // After a fault the PC is back on the offending opcode; after a cycle limit it is
            // where execution would have gone on.
            result.m_FaultAddress = m_Registers.m_PC;
            result.m_FaultOpcode = Read(m_Registers.m_PC);
        }
        return result;
    }

    void Cpu6502::CountCyclesByAddress(std::vector<std::uint32_t>* inCycles)
    {
        // Call indexes the vector with any 16-bit address and no further check, so it needs one
        // entry for each of the 65536 addresses. Null turns the counting off. Only the pointer is
        // kept, so the vector must outlive the calls that count into it, and since counts are
        // added up, the caller clears them.
        QMR_ASSERT(inCycles == nullptr || inCycles->size() == 0x10000);
        m_CyclesByAddress = inCycles;
    }

    std::uint16_t Cpu6502::ReadWord(std::uint16_t inAddress) const
    {
        // Low byte first; the cast wraps the second read from $FFFF to $0000.
        return static_cast<std::uint16_t>(Read(inAddress) | (Read(static_cast<std::uint16_t>(inAddress + 1)) << 8));
    }

    std::uint16_t Cpu6502::ReadZeroPageWord(std::uint8_t inAddress) const
    {
        // The pointer stays inside the zero page, as on the chip: at $FF the low byte comes from
        // $00FF and the high byte from $0000, not $0100.
        return static_cast<std::uint16_t>(Read(inAddress) | (Read(static_cast<std::uint8_t>(inAddress + 1)) << 8));
    }

    std::uint16_t Cpu6502::FetchWord()
    {
        const std::uint16_t value = ReadWord(m_Registers.m_PC);
        m_Registers.m_PC = static_cast<std::uint16_t>(m_Registers.m_PC + 2);
        return value;
    }

    // S names the next free byte of page one, so the write comes before the decrement: with S at
    // $FF the value goes to $01FF and S becomes $FE.
    void Cpu6502::Push(std::uint8_t inValue) { Write(static_cast<std::uint16_t>(0x0100 | m_Registers.m_S--), inValue); }

    // The mirror of Push: S moves up first, to the byte that was pushed last.
    std::uint8_t Cpu6502::Pull() { return Read(static_cast<std::uint16_t>(0x0100 | ++m_Registers.m_S)); }

    void Cpu6502::PushWord(std::uint16_t inValue)
    {
        // High byte first, since the stack grows down; the word then lies in memory low byte
        // first, and PullWord gets the low byte back first.
        Push(static_cast<std::uint8_t>(inValue >> 8));
        Push(static_cast<std::uint8_t>(inValue));
    }

    std::uint16_t Cpu6502::PullWord()
    {
        // Pulled in a statement of its own because C++ does not fix the order in which the two
        // operands of | are evaluated, and swapped pulls would swap the bytes.
        const std::uint8_t low = Pull();
        return static_cast<std::uint16_t>(low | (Pull() << 8));
    }

    void Cpu6502::SetFlag(std::uint8_t inFlag, bool inSet)
    {
        m_Registers.m_P = static_cast<std::uint8_t>(inSet ? (m_Registers.m_P | inFlag) : (m_Registers.m_P & ~inFlag));
    }

    // Hands the value back unchanged, so that Step can set the flags and store a result in one
    // expression.
    std::uint8_t Cpu6502::SetZeroNegative(std::uint8_t inValue)
    {
        SetFlag(Flag::Zero, inValue == 0);
        SetFlag(Flag::Negative, (inValue & 0x80) != 0);
        return inValue;
    }

    // NMOS decimal mode: the accumulator and carry are the BCD sum; Z comes from the binary sum,
    // N and V from the sum after the low-digit correction only, as the chip computes them.
    void Cpu6502::AddWithCarry(std::uint8_t inValue)
    {
        const int a = m_Registers.m_A;
        const int carry = IsSet(Flag::Carry) ? 1 : 0;
        const int binary = a + inValue + carry;
        if (!IsSet(Flag::Decimal))
        {
            SetFlag(Flag::Carry, binary > 0xFF);
            // Overflow means both operands have the same sign and the sum has the other one: $50 +
            // $50 gives $A0, so V is set while the carry stays clear.
            SetFlag(Flag::Overflow, (~(a ^ inValue) & (a ^ binary) & 0x80) != 0);
            m_Registers.m_A = SetZeroNegative(static_cast<std::uint8_t>(binary));
            return;
        }

        // Adds the low digits and carries into the high digit past 9. For $19 + $28 with carry
        // clear, 9 + 8 is 17, which becomes $17, and the high digits then bring the sum to $47.
        int low = (a & 0x0F) + (inValue & 0x0F) + carry;
        if (low >= 0x0A)
            low = ((low + 0x06) & 0x0F) + 0x10;
        int sum = (a & 0xF0) + (inValue & 0xF0) + low;
        // The same sum with the high digits taken as signed, used only for N and V. For $75 + $50
        // it is 112 + 80 + 5 = 197, so both flags are set although A ends as $25.
        const int signedSum = static_cast<std::int8_t>(a & 0xF0) + static_cast<std::int8_t>(inValue & 0xF0) + low;
        // Corrects the high digit and pushes the overflow into bit 8, where the carry is read: $75
        // + $50 gives $C5, then $125, so A is $25 with carry set.
        if (sum >= 0xA0)
            sum += 0x60;

        // Must use the binary sum: $99 + $01 leaves $00 in A, but Z stays clear because the binary
        // sum is $9A.
        SetFlag(Flag::Zero, (binary & 0xFF) == 0);
        SetFlag(Flag::Negative, (signedSum & 0x80) != 0);
        SetFlag(Flag::Overflow, signedSum < -128 || signedSum > 127);
        SetFlag(Flag::Carry, sum >= 0x100);
        m_Registers.m_A = static_cast<std::uint8_t>(sum);
    }

    // NMOS decimal mode: all flags are those of the binary difference; only A is corrected.
    void Cpu6502::SubtractWithCarry(std::uint8_t inValue)
    {
        const int a = m_Registers.m_A;
        // The carry works as an inverted borrow: code sets it before a subtraction, and a clear
        // carry takes one more away.
        const int borrow = IsSet(Flag::Carry) ? 0 : 1;
        const int binary = a - inValue - borrow;
        SetFlag(Flag::Carry, binary >= 0);
        // Overflow needs operands of different sign and a result whose sign differs from that of
        // A.
        SetFlag(Flag::Overflow, ((a ^ inValue) & (a ^ binary) & 0x80) != 0);
        // Called for the flags alone; A is stored further down because decimal mode still has to
        // correct it.
        SetZeroNegative(static_cast<std::uint8_t>(binary));
        if (!IsSet(Flag::Decimal))
        {
            m_Registers.m_A = static_cast<std::uint8_t>(binary);
            return;
        }

        // Borrows from the high digit when the low one goes below zero. For $42 - $15 with carry
        // set, 2 - 5 is -3, which becomes 7 - 16 = -9; added to $30 this gives $27.
        int low = (a & 0x0F) - (inValue & 0x0F) - borrow;
        if (low < 0)
            low = ((low - 0x06) & 0x0F) - 0x10;
        int difference = (a & 0xF0) - (inValue & 0xF0) + low;
        // A result below zero wraps around at one hundred: $12 - $34 reaches -40 here, then -136,
        // which is $78 as a byte. The carry, already cleared above, tells the program about the
        // borrow.
        if (difference < 0)
            difference -= 0x60;
        m_Registers.m_A = static_cast<std::uint8_t>(difference);
    }

    // A subtraction that keeps only the flags; it ignores both the incoming carry and decimal mode
    // and leaves V alone. Carry means greater or equal as unsigned numbers, while N is just bit 7
    // of the difference: $80 against $01 sets carry but clears N.
    void Cpu6502::Compare(std::uint8_t inRegister, std::uint8_t inValue)
    {
        SetFlag(Flag::Carry, inRegister >= inValue);
        SetZeroNegative(static_cast<std::uint8_t>(inRegister - inValue));
    }

    // Serves ASL and ROL. The old carry arrives as an argument, read before this function
    // overwrites the flag: $81 with carry in gives $03 and carry out.
    std::uint8_t Cpu6502::ShiftLeft(std::uint8_t inValue, bool inCarryIn)
    {
        SetFlag(Flag::Carry, (inValue & 0x80) != 0);
        return SetZeroNegative(static_cast<std::uint8_t>((inValue << 1) | (inCarryIn ? 0x01 : 0x00)));
    }

    // Serves LSR and ROR; the bit that drops out becomes the carry, and the old carry enters at
    // the top: $01 with carry in gives $80, with N and carry set.
    std::uint8_t Cpu6502::ShiftRight(std::uint8_t inValue, bool inCarryIn)
    {
        SetFlag(Flag::Carry, (inValue & 0x01) != 0);
        return SetZeroNegative(static_cast<std::uint8_t>((inValue >> 1) | (inCarryIn ? 0x80 : 0x00)));
    }

    // A taken branch costs one cycle more, and one more again when it lands on another page.
    unsigned Cpu6502::Branch(bool inTaken, std::uint8_t inOffset)
    {
        if (!inTaken)
            return 0;
        // The PC is already past the offset byte, so both the jump and the page test start from
        // the next instruction. From $10F0 an offset of $20 lands on $1110 and costs 2 extra
        // cycles.
        const std::uint16_t from = m_Registers.m_PC;
        // The offset is signed: $FE is -2, which leads back to the branch's own opcode.
        m_Registers.m_PC = static_cast<std::uint16_t>(from + static_cast<std::int8_t>(inOffset));
        return CrossesPage(from, m_Registers.m_PC) ? 2 : 1;
    }

    // Executes one instruction and returns its cycles, penalties included. The operand bytes are
    // consumed while the address is worked out, so the operations below find the PC on the next
    // instruction.
    Cpu6502::StepResult Cpu6502::Step()
    {
        CpuRegisters& r = m_Registers;
        const std::uint16_t opcodeAddress = r.m_PC;
        const Opcode& opcode = OpcodeTable[FetchByte()];
        // BRK stops the run instead of starting an interrupt. As its opcode is $00, a jump into
        // RAM that was never written ends here at once.
        if (opcode.m_Op == Op::Illegal || opcode.m_Op == Op::BRK)
        {
            // Undoes the fetch, so that Call reports the address of the opcode itself.
            r.m_PC = opcodeAddress;
            return {opcode.m_Op == Op::BRK ? CallOutcome::Break : CallOutcome::IllegalOpcode, 0};
        }

        unsigned cycles = opcode.m_Cycles;
        std::uint16_t address = 0;
        std::uint16_t base = 0;
        switch (opcode.m_Mode)
        {
        case Mode::Implied:
        case Mode::Accumulator:
            break;
        case Mode::Immediate:
        case Mode::Relative:
            // The operand byte is addressed where it stands in the program, so the operations read
            // immediate values and branch offsets just as they read memory.
            address = r.m_PC++;
            break;
        case Mode::ZeroPage:
            address = FetchByte();
            break;
        case Mode::ZeroPageX:
            // The sum is cut to eight bits and stays in the zero page: $F0 with X at $20 gives
            // $10, not $110.
            address = static_cast<std::uint8_t>(FetchByte() + r.m_X);
            break;
        case Mode::ZeroPageY:
            address = static_cast<std::uint8_t>(FetchByte() + r.m_Y);
            break;
        case Mode::Absolute:
            address = FetchWord();
            break;
        case Mode::AbsoluteX:
            // The address before indexing is kept for the page crossing test below.
            base = FetchWord();
            address = static_cast<std::uint16_t>(base + r.m_X);
            break;
        case Mode::AbsoluteY:
            base = FetchWord();
            address = static_cast<std::uint16_t>(base + r.m_Y);
            break;
        case Mode::Indirect:
        {
            // The pointer's high byte comes from the same page: JMP ($12FF) reads $12FF and $1200.
            const std::uint16_t pointer = FetchWord();
            address = static_cast<std::uint16_t>(Read(pointer) | (Read(static_cast<std::uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF))) << 8));
            break;
        }
        case Mode::IndirectX:
            // X selects the pointer, before it is read, and that sum wraps in the zero page too.
            address = ReadZeroPageWord(static_cast<std::uint8_t>(FetchByte() + r.m_X));
            break;
        case Mode::IndirectY:
            // Here the pointer is read first and Y is added to its target, so the final address
            // can cross a page.
            base = ReadZeroPageWord(FetchByte());
            address = static_cast<std::uint16_t>(base + r.m_Y);
            break;
        }
        // IndirectX is left out because its index only moves the pointer within the zero page,
        // which costs nothing extra.
        const bool indexed = opcode.m_Mode == Mode::AbsoluteX || opcode.m_Mode == Mode::AbsoluteY || opcode.m_Mode == Mode::IndirectY;
        // LDA $12F0,X with X at $20 reads $1310 and takes 5 cycles instead of 4.
        if (indexed && PaysPageCrossing(opcode.m_Op) && CrossesPage(base, address))
            ++cycles;

        const bool onAccumulator = opcode.m_Mode == Mode::Accumulator;
        // These two let a shift or rotate be written once for both A and memory; address is unused
        // in accumulator mode.
        const auto readOperand = [&]() { return onAccumulator ? r.m_A : Read(address); };
        const auto writeResult = [&](std::uint8_t inValue) {
            if (onAccumulator)
                r.m_A = inValue;
            else
                Write(address, inValue);
        };

        switch (opcode.m_Op)
        {
        // Both have already returned above.
        case Op::Illegal:
        case Op::BRK:
            break;
        case Op::ADC: AddWithCarry(Read(address)); break;
        case Op::SBC: SubtractWithCarry(Read(address)); break;
        case Op::AND: r.m_A = SetZeroNegative(r.m_A & Read(address)); break;
        case Op::ORA: r.m_A = SetZeroNegative(r.m_A | Read(address)); break;
        case Op::EOR: r.m_A = SetZeroNegative(r.m_A ^ Read(address)); break;
        case Op::ASL: writeResult(ShiftLeft(readOperand(), false)); break;
        case Op::ROL: writeResult(ShiftLeft(readOperand(), IsSet(Flag::Carry))); break;
        case Op::LSR: writeResult(ShiftRight(readOperand(), false)); break;
        case Op::ROR: writeResult(ShiftRight(readOperand(), IsSet(Flag::Carry))); break;
        case Op::BCC: cycles += Branch(!IsSet(Flag::Carry), Read(address)); break;
        case Op::BCS: cycles += Branch(IsSet(Flag::Carry), Read(address)); break;
        case Op::BNE: cycles += Branch(!IsSet(Flag::Zero), Read(address)); break;
        case Op::BEQ: cycles += Branch(IsSet(Flag::Zero), Read(address)); break;
        case Op::BPL: cycles += Branch(!IsSet(Flag::Negative), Read(address)); break;
        case Op::BMI: cycles += Branch(IsSet(Flag::Negative), Read(address)); break;
        case Op::BVC: cycles += Branch(!IsSet(Flag::Overflow), Read(address)); break;
        case Op::BVS: cycles += Branch(IsSet(Flag::Overflow), Read(address)); break;
        case Op::BIT:
        {
            // N and V are copied straight from bits 7 and 6 of the operand; A only takes part in
            // the zero test and is not changed.
            const std::uint8_t value = Read(address);
            SetFlag(Flag::Zero, (r.m_A & value) == 0);
            SetFlag(Flag::Negative, (value & 0x80) != 0);
            SetFlag(Flag::Overflow, (value & 0x40) != 0);
            break;
        }
        case Op::CLC: SetFlag(Flag::Carry, false); break;
        case Op::CLD: SetFlag(Flag::Decimal, false); break;
        // The flag is only recorded: Step does not look at it, so it has no effect on which
        // instructions run.
        case Op::CLI: SetFlag(Flag::InterruptDisable, false); break;
        case Op::CLV: SetFlag(Flag::Overflow, false); break;
        case Op::SEC: SetFlag(Flag::Carry, true); break;
        case Op::SED: SetFlag(Flag::Decimal, true); break;
        case Op::SEI: SetFlag(Flag::InterruptDisable, true); break;
        case Op::CMP: Compare(r.m_A, Read(address)); break;
        case Op::CPX: Compare(r.m_X, Read(address)); break;
        case Op::CPY: Compare(r.m_Y, Read(address)); break;
        // Like the register forms below, this wraps at the ends of the byte and leaves the carry
        // alone, so loop counters can be updated in the middle of a multi-byte addition.
        case Op::DEC: Write(address, SetZeroNegative(static_cast<std::uint8_t>(Read(address) - 1))); break;
        case Op::INC: Write(address, SetZeroNegative(static_cast<std::uint8_t>(Read(address) + 1))); break;
        case Op::DEX: r.m_X = SetZeroNegative(static_cast<std::uint8_t>(r.m_X - 1)); break;
        case Op::DEY: r.m_Y = SetZeroNegative(static_cast<std::uint8_t>(r.m_Y - 1)); break;
        case Op::INX: r.m_X = SetZeroNegative(static_cast<std::uint8_t>(r.m_X + 1)); break;
        case Op::INY: r.m_Y = SetZeroNegative(static_cast<std::uint8_t>(r.m_Y + 1)); break;
        case Op::JMP: r.m_PC = address; break;
        case Op::JSR:
            // Pushes the address of its own last byte, to which RTS adds one: a JSR at $1000
            // pushes $1002 and execution resumes at $1003.
            PushWord(static_cast<std::uint16_t>(r.m_PC - 1));
            r.m_PC = address;
            break;
        case Op::RTS: r.m_PC = static_cast<std::uint16_t>(PullWord() + 1); break;
        case Op::RTI:
            // The status was pushed last and comes off first. Unlike RTS, the address pulled after
            // it is used as it is, without adding one.
            r.m_P = static_cast<std::uint8_t>((Pull() & ~Flag::Break) | Flag::Unused);
            r.m_PC = PullWord();
            break;
        case Op::LDA: r.m_A = SetZeroNegative(Read(address)); break;
        case Op::LDX: r.m_X = SetZeroNegative(Read(address)); break;
        case Op::LDY: r.m_Y = SetZeroNegative(Read(address)); break;
        case Op::STA: Write(address, r.m_A); break;
        case Op::STX: Write(address, r.m_X); break;
        case Op::STY: Write(address, r.m_Y); break;
        case Op::NOP: break;
        case Op::PHA: Push(r.m_A); break;
        // Break and Unused are set only in the pushed copy; PLP and RTI drop Break again and keep
        // Unused set.
        case Op::PHP: Push(static_cast<std::uint8_t>(r.m_P | Flag::Break | Flag::Unused)); break;
        case Op::PLA: r.m_A = SetZeroNegative(Pull()); break;
        case Op::PLP: r.m_P = static_cast<std::uint8_t>((Pull() & ~Flag::Break) | Flag::Unused); break;
        case Op::TAX: r.m_X = SetZeroNegative(r.m_A); break;
        case Op::TAY: r.m_Y = SetZeroNegative(r.m_A); break;
        case Op::TSX: r.m_X = SetZeroNegative(r.m_S); break;
        case Op::TXA: r.m_A = SetZeroNegative(r.m_X); break;
        case Op::TYA: r.m_A = SetZeroNegative(r.m_Y); break;
        // The one transfer that leaves the flags alone, whereas TSX sets Z and N.
        case Op::TXS: r.m_S = r.m_X; break;
        }
        // Returned means here that the instruction completed, not that the routine is done; Call
        // decides that from the PC.
        return {CallOutcome::Returned, cycles};
    }
}
