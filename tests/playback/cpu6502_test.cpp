/*
 * Runs small hand-assembled 6502 programs from C64 memory and checks the registers, flags, cycles,
 * stack and faults they leave behind. A program is loaded into a C64Ram, Cpu6502::Call enters it
 * as a JSR would with a given accumulator and cycle limit, and the CallResult tells how it ended.
 * Tests that loop over cases or opcodes build a new memory and CPU for each one, so no flag or
 * byte passes on to the next. The remaining tests use the fixture's own pair, whose memory and
 * registers last across several calls within one test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "playback/cpu6502.h"

using namespace Playback;

namespace
{
    // Several programs hold absolute addresses worked out from this origin, such as the BIT
    // operand $2006 and the inner JSR to $2004, so moving it means assembling them again.
    constexpr std::uint16_t ProgramAddress = 0x2000;
    constexpr std::uint8_t FlagsNVZC = Flag::Negative | Flag::Overflow | Flag::Zero | Flag::Carry;

    class Cpu6502Test : public testing::Test
    {
    protected:
        // Loads the bytes at inOrigin and calls inEntry with A = 0. Only the program's own bytes
        // are loaded, so whatever a test wrote elsewhere beforehand is there for the routine to
        // read.
        CallResult Run(const std::vector<std::uint8_t>& inProgram, std::uint16_t inOrigin = ProgramAddress,
                       std::uint16_t inEntry = ProgramAddress, std::uint64_t inCycleLimit = 10000)
        {
            m_Ram.Load(inOrigin, inProgram);
            return m_Cpu.Call(inEntry, 0, inCycleLimit);
        }

        // Must stay declared before m_Cpu: members are constructed in declaration order, and the
        // CPU is built on this memory.
        C64Ram m_Ram;
        Cpu6502 m_Cpu{m_Ram};
    };

    // One program with the accumulator and flags it must leave. The four flags are compared as a
    // whole, so a flag that m_NVZC does not name must be clear.
    struct FlagCase
    {
        const char* m_Name;
        std::vector<std::uint8_t> m_Program;  // loaded at $2000, ends with RTS
        std::uint8_t m_A;
        std::uint8_t m_NVZC;
    };

    TEST_F(Cpu6502Test, ArithmeticLogicAndStackSetTheFlags)
    {
        // Data bytes stand behind the RTS where a program needs them: BIT tests $2006, which holds
        // $C0, so bits 7 and 6 give N and V while $01 AND $C0 = 0 gives Z. PLP pulls $C3, the
        // value with just N, V, Z and C set among the four flags. Before TXS, LDA #1 clears the N
        // that TSX set, so a TXS that touched the flags would show.
        const FlagCase cases[] = {
            {"LDA #0 sets Z", {0xA9, 0x00, 0x60}, 0x00, Flag::Zero},
            {"LDA #$80 sets N", {0xA9, 0x80, 0x60}, 0x80, Flag::Negative},
            {"ADC overflows into the sign", {0x18, 0xA9, 0x7F, 0x69, 0x01, 0x60}, 0x80, Flag::Negative | Flag::Overflow},
            {"ADC carries out", {0x18, 0xA9, 0xFF, 0x69, 0x01, 0x60}, 0x00, Flag::Zero | Flag::Carry},
            {"ADC adds the carry", {0x38, 0xA9, 0x10, 0x69, 0x20, 0x60}, 0x31, 0},
            {"SBC borrows", {0x38, 0xA9, 0x00, 0xE9, 0x01, 0x60}, 0xFF, Flag::Negative},
            {"SBC overflows out of the sign", {0x38, 0xA9, 0x80, 0xE9, 0x01, 0x60}, 0x7F, Flag::Overflow | Flag::Carry},
            {"SBC subtracts the borrow", {0x18, 0xA9, 0x10, 0xE9, 0x01, 0x60}, 0x0E, Flag::Carry},
            {"CMP equal", {0xA9, 0x40, 0xC9, 0x40, 0x60}, 0x40, Flag::Zero | Flag::Carry},
            {"CMP lower", {0xA9, 0x10, 0xC9, 0x20, 0x60}, 0x10, Flag::Negative},
            {"CPX higher", {0xA2, 0x30, 0xE0, 0x20, 0x8A, 0x60}, 0x30, Flag::Carry},
            {"BIT copies bits 7 and 6", {0xA9, 0x01, 0x2C, 0x06, 0x20, 0x60, 0xC0}, 0x01, Flag::Negative | Flag::Overflow | Flag::Zero},
            {"ASL shifts into carry", {0xA9, 0x81, 0x0A, 0x60}, 0x02, Flag::Carry},
            {"ROL shifts carry in", {0x38, 0xA9, 0x40, 0x2A, 0x60}, 0x81, Flag::Negative},
            {"ROR shifts carry in", {0x38, 0xA9, 0x02, 0x6A, 0x60}, 0x81, Flag::Negative},
            {"LSR to zero", {0xA9, 0x01, 0x4A, 0x60}, 0x00, Flag::Zero | Flag::Carry},
            {"INX wraps to zero", {0xA2, 0xFF, 0xE8, 0x8A, 0x60}, 0x00, Flag::Zero},
            {"DEC memory below zero", {0xCE, 0x07, 0x20, 0xAD, 0x07, 0x20, 0x60, 0x00}, 0xFF, Flag::Negative},
            {"PLP restores pushed flags", {0xA9, 0xC3, 0x48, 0x28, 0x60}, 0xC3, FlagsNVZC},
            {"TXS leaves the flags", {0xBA, 0xA9, 0x01, 0x9A, 0x60}, 0x01, 0},
            {"EOR to zero", {0xA9, 0x5A, 0x49, 0x5A, 0x60}, 0x00, Flag::Zero},
        };
        for (const FlagCase& test : cases)
        {
            SCOPED_TRACE(test.m_Name);
            // The cases that set no carry themselves rely on the flags of a new CPU; one kept from
            // the row before could still hold its carry.
            C64Ram ram;
            Cpu6502 cpu(ram);
            ram.Load(ProgramAddress, test.m_Program);
            const CallResult result = cpu.Call(ProgramAddress, 0, 1000);
            // The assertion ends the whole test, because registers left by a faulted call say
            // nothing about the instruction under test. The expectations below let the remaining
            // rows run.
            ASSERT_TRUE(result.Succeeded()) << DescribeCall(result);
            EXPECT_EQ(cpu.Registers().m_A, test.m_A);
            // The mask drops the interrupt, decimal, break and unused bits, which the cases say
            // nothing about.
            EXPECT_EQ(cpu.Registers().m_P & FlagsNVZC, test.m_NVZC);
        }
    }

    // One decimal ADC or SBC. m_Flags may name only flags that m_Checked names too, since the
    // status is masked with m_Checked before the two are compared.
    struct DecimalCase
    {
        bool m_Subtract;
        bool m_CarryIn;
        std::uint8_t m_A;
        std::uint8_t m_Operand;
        std::uint8_t m_Result;
        std::uint8_t m_Flags;    // expected values of m_Checked
        std::uint8_t m_Checked;  // which of N, V, Z, C the case asserts
    };

    TEST_F(Cpu6502Test, DecimalModeAddsAndSubtractsLikeTheNmosChip)
    {
        // Operands are read as decimal digits: 58 + 46 + 1 = 105 leaves $05 with carry set. For a
        // subtraction carry means no borrow, so 32 - 02 with carry clear takes one more away and
        // gives 29.
        const DecimalCase cases[] = {
            {false, false, 0x05, 0x05, 0x10, 0, Flag::Carry},
            {false, false, 0x12, 0x34, 0x46, 0, Flag::Carry},
            {false, true, 0x58, 0x46, 0x05, Flag::Carry, Flag::Carry},
            {false, false, 0x81, 0x92, 0x73, Flag::Carry, Flag::Carry},
            // Z comes from the binary sum ($9A, $A0), N from the sum after the low digit's correction ($A0).
            {false, false, 0x99, 0x01, 0x00, Flag::Carry | Flag::Negative, Flag::Carry | Flag::Negative | Flag::Zero},
            {false, false, 0x50, 0x50, 0x00, Flag::Carry, Flag::Carry | Flag::Zero},
            {true, true, 0x46, 0x12, 0x34, Flag::Carry, Flag::Carry},
            {true, true, 0x40, 0x13, 0x27, Flag::Carry, Flag::Carry},
            {true, false, 0x32, 0x02, 0x29, Flag::Carry, Flag::Carry},
            // The flags of a decimal subtraction are those of the binary one ($F1, $FF, $00).
            {true, true, 0x12, 0x21, 0x91, Flag::Negative, Flag::Carry | Flag::Negative},
            {true, true, 0x00, 0x01, 0x99, Flag::Negative, Flag::Carry | Flag::Negative | Flag::Zero},
            {true, true, 0x20, 0x20, 0x00, Flag::Carry | Flag::Zero, Flag::Carry | Flag::Zero},
        };
        for (const DecimalCase& test : cases)
        {
            // The casts to int make the stream print numbers; a std::uint8_t would come out as a
            // character.
            SCOPED_TRACE(testing::Message() << std::hex << int(test.m_A) << (test.m_Subtract ? " - " : " + ") << int(test.m_Operand)
                                            << " carry " << test.m_CarryIn);
            C64Ram ram;
            Cpu6502 cpu(ram);
            // SED, CLC/SEC, LDA #a, ADC/SBC #b, CLD, RTS
            ram.Load(ProgramAddress, {0xF8, static_cast<std::uint8_t>(test.m_CarryIn ? 0x38 : 0x18), 0xA9, test.m_A,
                                      static_cast<std::uint8_t>(test.m_Subtract ? 0xE9 : 0x69), test.m_Operand, 0xD8, 0x60});
            const CallResult result = cpu.Call(ProgramAddress, 0, 1000);
            ASSERT_TRUE(result.Succeeded()) << DescribeCall(result);
            EXPECT_EQ(cpu.Registers().m_A, test.m_Result);
            EXPECT_EQ(cpu.Registers().m_P & test.m_Checked, test.m_Flags);
        }
    }

    // Origin and entry are separate so that a program can start past its first byte, as the
    // backward branch does: its RTS stands at $20FF, ahead of the entry at $2100.
    struct CycleCase
    {
        const char* m_Name;
        std::uint16_t m_Origin;
        std::uint16_t m_Entry;
        std::vector<std::uint8_t> m_Program;
        std::uint64_t m_Cycles;  // including the calling JSR and the final RTS, 6 each
    };

    TEST_F(Cpu6502Test, CyclesCountPageCrossingsAndTakenBranches)
    {
        // The totals add up by hand. LDA abs,X takes 12 for the call and return, 2 for LDX and 4
        // for the load, 18 in all, and one more when $30FF + 1 reaches the next page. Stores and
        // INC cost the same with or without a crossing. A branch takes 2, 3 when taken, and 4 when
        // its target lies on another page than the instruction after it: $2104 - 5 = $20FF.
        const CycleCase cases[] = {
            {"NOP", 0x2000, 0x2000, {0xEA, 0x60}, 14},
            {"LDA abs,X within the page", 0x2000, 0x2000, {0xA2, 0x01, 0xBD, 0x00, 0x30, 0x60}, 18},
            {"LDA abs,X across a page", 0x2000, 0x2000, {0xA2, 0x01, 0xBD, 0xFF, 0x30, 0x60}, 19},
            {"LDA abs,Y across a page", 0x2000, 0x2000, {0xA0, 0x10, 0xB9, 0xF8, 0x30, 0x60}, 19},
            {"LDX abs,Y across a page", 0x2000, 0x2000, {0xA0, 0x10, 0xBE, 0xF8, 0x30, 0x60}, 19},
            {"STA abs,X within the page", 0x2000, 0x2000, {0xA2, 0x01, 0x9D, 0x00, 0x30, 0x60}, 19},
            {"STA abs,X across a page", 0x2000, 0x2000, {0xA2, 0x01, 0x9D, 0xFF, 0x30, 0x60}, 19},
            {"INC abs,X", 0x2000, 0x2000, {0xA2, 0x00, 0xFE, 0x00, 0x30, 0x60}, 21},
            {"LDA (zp),Y within the page", 0x2000, 0x2000, {0xA9, 0xFF, 0x85, 0x10, 0xA9, 0x30, 0x85, 0x11, 0xA0, 0x00, 0xB1, 0x10, 0x60}, 29},
            {"LDA (zp),Y across a page", 0x2000, 0x2000, {0xA9, 0xFF, 0x85, 0x10, 0xA9, 0x30, 0x85, 0x11, 0xA0, 0x01, 0xB1, 0x10, 0x60}, 30},
            {"STA (zp),Y across a page", 0x2000, 0x2000, {0xA9, 0xFF, 0x85, 0x10, 0xA9, 0x30, 0x85, 0x11, 0xA0, 0x01, 0x91, 0x10, 0x60}, 30},
            {"LDA (zp,X)", 0x2000, 0x2000, {0xA2, 0x00, 0xA1, 0x10, 0x60}, 20},
            {"ASL zp,X", 0x2000, 0x2000, {0xA2, 0x00, 0x16, 0x10, 0x60}, 20},
            {"branch not taken", 0x2000, 0x2000, {0xA2, 0x01, 0xF0, 0x00, 0x60}, 16},
            {"branch taken within the page", 0x2000, 0x2000, {0xA2, 0x00, 0xF0, 0x00, 0x60}, 17},
            {"branch taken forward to the next page", 0x20FA, 0x20FA, {0xA2, 0x00, 0xF0, 0x02, 0xEA, 0xEA, 0x60}, 18},
            {"branch taken back to the previous page", 0x20FF, 0x2100, {0x60, 0xA2, 0x00, 0xF0, 0xFB}, 18},
            {"JSR and RTS inside", 0x2000, 0x2000, {0x20, 0x04, 0x20, 0x60, 0x60}, 24},
            {"JMP (indirect)", 0x2000, 0x2000, {0x6C, 0x03, 0x20, 0x05, 0x20, 0x60}, 17},
            {"PHA and PLA", 0x2000, 0x2000, {0x48, 0x68, 0x60}, 19},
            {"PHP and PLP", 0x2000, 0x2000, {0x08, 0x28, 0x60}, 19},
        };
        for (const CycleCase& test : cases)
        {
            SCOPED_TRACE(test.m_Name);
            C64Ram ram;
            Cpu6502 cpu(ram);
            ram.Load(test.m_Origin, test.m_Program);
            const CallResult result = cpu.Call(test.m_Entry, 0, 1000);
            ASSERT_TRUE(result.Succeeded()) << DescribeCall(result);
            EXPECT_EQ(result.m_Cycles, test.m_Cycles);
        }
    }

    TEST_F(Cpu6502Test, AddressesWrapAsOnTheChip)
    {
        // LDA $FF,X with X = 1 reads $0000; LDA ($FF),Y takes its pointer from $FF and $00;
        // JMP ($30FF) takes the target's high byte from $3000.
        m_Ram.Write(0x0000, 0x40);
        // Low byte of the pointer at $FF; the $40 at $0000 serves both as the first program's data
        // and as this pointer's high byte, giving $4010. Without the wrap both reads would go to
        // $0100 instead.
        m_Ram.Write(0x00FF, 0x10);
        m_Ram.Write(0x4010, 0x77);
        ASSERT_TRUE(Run({0xA2, 0x01, 0xB5, 0xFF, 0x60}).Succeeded());
        EXPECT_EQ(m_Cpu.Registers().m_A, 0x40);
        ASSERT_TRUE(Run({0xA0, 0x00, 0xB1, 0xFF, 0x60}).Succeeded());
        EXPECT_EQ(m_Cpu.Registers().m_A, 0x77);

        // Low byte $00 from here and high byte $50 from $3000 make the target $5000, where an RTS
        // ends the call.
        m_Ram.Write(0x30FF, 0x00);
        m_Ram.Write(0x3000, 0x50);
        m_Ram.Write(0x3100, 0x60);  // a JMP that read this byte would land on the BRK at $6000
        m_Ram.Write(0x5000, 0x60);
        const CallResult jump = Run({0x6C, 0xFF, 0x30});
        EXPECT_TRUE(jump.Succeeded()) << DescribeCall(jump);
    }

    // RTS adds one to the address it pulls, so a dispatch pushes the target less one, high byte
    // first: $200A for $200B. The two pushed bytes are used up by that RTS, which leaves the inner
    // JSR's return address on top for the next one.
    TEST_F(Cpu6502Test, NestedCallsAndReturnDispatchKeepTheStackBalanced)
    {
        // JSR $2004; RTS. At $2004: LDA #$20; PHA; LDA #$0A; PHA; RTS, which jumps to $200B,
        // whose RTS returns to $2003.
        const CallResult result = Run({0x20, 0x04, 0x20, 0x60, 0xA9, 0x20, 0x48, 0xA9, 0x0A, 0x48, 0x60, 0x60});
        EXPECT_EQ(result.m_Outcome, CallOutcome::Returned) << DescribeCall(result);
        EXPECT_TRUE(result.Succeeded());
        EXPECT_EQ(result.m_StackBefore, 0xFF);
        EXPECT_EQ(result.m_StackAfter, 0xFF);
    }

    // A Returned outcome alone is not success: Succeeded also fails when the stack pointer differs
    // from its value before the call. The pushed bytes $FF and $EF repeat the return address that
    // Call uses, so this program has to follow if that address changes.
    TEST_F(Cpu6502Test, ReturnWithAMovedStackIsReportedUnbalanced)
    {
        // LDX #$F0; TXS; then push the caller's return address again and RTS: the call comes back
        // with 15 bytes lost on the stack.
        const CallResult result = Run({0xA2, 0xF0, 0x9A, 0xA9, 0xFF, 0x48, 0xA9, 0xEF, 0x48, 0x60});
        EXPECT_EQ(result.m_Outcome, CallOutcome::Returned) << DescribeCall(result);
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.m_StackBefore, 0xFF);
        EXPECT_EQ(result.m_StackAfter, 0xF0);
    }

    // The fault address is that of the BRK opcode itself: LDA takes $2000 and $2001, NOP $2002,
    // and BRK stands at $2003.
    TEST_F(Cpu6502Test, BreakIsAFaultAtItsAddress)
    {
        const CallResult result = Run({0xA9, 0x01, 0xEA, 0x00, 0x60});
        EXPECT_EQ(result.m_Outcome, CallOutcome::Break);
        EXPECT_EQ(result.m_FaultAddress, 0x2003);
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(DescribeCall(result), "BRK at $2003");
    }

    // The leading NOP puts the opcode at $2001, so a fault reported at the entry address would be
    // noticed. Opcodes that the real chip runs as a NOP, such as $1A, are faults here too.
    TEST_F(Cpu6502Test, UndocumentedOpcodesAreFaultsAtTheirAddress)
    {
        for (const std::uint8_t opcode : {0x02, 0x0B, 0x1A, 0x80, 0xA7, 0xEB, 0xFF})
        {
            SCOPED_TRACE(int(opcode));
            C64Ram ram;
            Cpu6502 cpu(ram);
            ram.Load(ProgramAddress, {0xEA, opcode, 0x00, 0x00, 0x60});
            const CallResult result = cpu.Call(ProgramAddress, 0, 1000);
            EXPECT_EQ(result.m_Outcome, CallOutcome::IllegalOpcode);
            EXPECT_EQ(result.m_FaultAddress, 0x2001);
            EXPECT_EQ(result.m_FaultOpcode, opcode);
        }
    }

    // A jump or branch takes its target from the NOP bytes, $EAEA for JMP, and may well fault
    // there. That still counts as executed, because the fault address is no longer $2000.
    TEST_F(Cpu6502Test, ExactlyTheDocumentedOpcodesExecute)
    {
        // Each opcode at $2000 with NOPs as operands; only an undocumented one faults right there.
        int executed = 0;
        for (int opcode = 0; opcode < 256; ++opcode)
        {
            C64Ram ram;
            Cpu6502 cpu(ram);
            std::vector<std::uint8_t> program(16, 0xEA);
            program[0] = static_cast<std::uint8_t>(opcode);
            program.push_back(0x60);
            ram.Load(ProgramAddress, program);
            const CallResult result = cpu.Call(ProgramAddress, 0, 1000);
            // The outcome is tested first because the fault address has a meaning only when the
            // call did not return.
            const bool faultedAtOnce = result.m_Outcome != CallOutcome::Returned && result.m_FaultAddress == ProgramAddress;
            if (!faultedAtOnce)
                ++executed;
            if (opcode == 0x00)
            {
                EXPECT_EQ(result.m_Outcome, CallOutcome::Break);
            }
            else if (faultedAtOnce)
            {
                EXPECT_EQ(result.m_Outcome, CallOutcome::IllegalOpcode) << opcode;
            }
        }
        EXPECT_EQ(executed, 150);  // the 151 documented opcodes less BRK
    }

    // NOP and JMP take 5 cycles a round and never reach an RTS. The call stops only once the total
    // has passed the limit, hence more than 500.
    TEST_F(Cpu6502Test, EndlessLoopRunsIntoTheCycleLimit)
    {
        const CallResult result = Run({0xEA, 0x4C, 0x00, 0x20}, ProgramAddress, ProgramAddress, 500);
        EXPECT_EQ(result.m_Outcome, CallOutcome::CycleLimit);
        EXPECT_GT(result.m_Cycles, 500u);
        EXPECT_FALSE(result.Succeeded());
    }

    // The limit is inclusive: JSR 6, NOP 2 and RTS 6 make 14. With 13 the final RTS itself goes
    // over, and the call counts as cut off although the routine was done.
    TEST_F(Cpu6502Test, RoutineEndingExactlyAtTheLimitReturns)
    {
        EXPECT_EQ(Run({0xEA, 0x60}, ProgramAddress, ProgramAddress, 14).m_Outcome, CallOutcome::Returned);
        EXPECT_EQ(Run({0xEA, 0x60}, ProgramAddress, ProgramAddress, 13).m_Outcome, CallOutcome::CycleLimit);
    }

    // X is set once and then raised by each INX, $41 to $42 to $43, which shows that Call does not
    // reset it. The byte at $30 comes from the second call's accumulator.
    TEST_F(Cpu6502Test, CallPassesAAndKeepsXYAcrossCalls)
    {
        // STA $30; INX; RTS
        m_Ram.Load(ProgramAddress, {0x85, 0x30, 0xE8, 0x60});
        m_Cpu.Registers().m_X = 0x41;
        ASSERT_TRUE(m_Cpu.Call(ProgramAddress, 0x5A, 100).Succeeded());
        ASSERT_TRUE(m_Cpu.Call(ProgramAddress, 0x5B, 100).Succeeded());
        EXPECT_EQ(m_Ram.Read(0x30), 0x5B);
        EXPECT_EQ(m_Cpu.Registers().m_X, 0x43);
    }

    // X runs from 25 down to 1, so $D3FF + X covers $D418 down to $D400 and register i receives i
    // + 1. BNE goes back 7 bytes from $2009 to the TXA at $2002.
    TEST_F(Cpu6502Test, WritesToTheSidRegistersAreCaptured)
    {
        // LDX #$19; loop: TXA; STA $D3FF,X; DEX; BNE loop; RTS: writes $D400-$D418 with 1 to 25.
        const CallResult result = Run({0xA2, 0x19, 0x8A, 0x9D, 0xFF, 0xD3, 0xCA, 0xD0, 0xF9, 0x60});
        ASSERT_TRUE(result.Succeeded()) << DescribeCall(result);
        for (std::size_t i = 0; i < SidRegisterCount; ++i)
            EXPECT_EQ(m_Ram.GetSidRegisters().m_Bytes[i], i + 1) << i;
        // A captured write can also be read back from memory, unlike on the real chip, where $D418
        // is write-only.
        EXPECT_EQ(m_Ram.Read(0xD418), 25);
    }
}
