#pragma once

// One kind of editor-side information stored after the music data as a typed, versioned block;
// the base object itself stands for the stream's terminator block.
#include <vector>

namespace Utility
{
    class C64FileReader;
    class C64FileWriter;
}

namespace Editor
{
    class AuxilaryData
    {
    public:
        enum class Type : unsigned char
        {
            Undefined = 0,
            EditingPreferences = 1,
            HardwarePreferences = 2,
            PlayMarkers = 3,
            TableText = 4
        };

        // The size of the header in front of every block's payload.
        static constexpr unsigned int HeaderSize = 5;

        // The five bytes in front of every block's payload.
        class FileHeader
        {
        public:
            FileHeader(unsigned char inDataType, unsigned short inDataVersion, unsigned short inDataSize);

            static FileHeader Read(Utility::C64FileReader& inReader);
            void Write(Utility::C64FileWriter& inWriter) const;

            unsigned char GetDataType() const { return m_DataType; }
            unsigned short GetDataVersion() const { return m_DataVersion; }
            unsigned short GetDataSize() const { return m_DataSize; }

        private:
            unsigned char m_DataType;
            unsigned short m_DataVersion;
            unsigned short m_DataSize;
        };

        explicit AuxilaryData(Type inType);

        virtual void Reset();
        virtual std::vector<unsigned char> GenerateSaveData() const;
        virtual unsigned short GetGeneratedFileVersion() const;
        virtual bool RestoreFromSaveData(unsigned short inDataVersion, const std::vector<unsigned char>& inData);

        Type GetType() const { return m_Type; }

        // Reads the payload and restores from it when the header is of this object's type.
        // A payload that runs past the reader's end restores nothing.
        bool Read(const FileHeader& inHeader, Utility::C64FileReader& inReader);
        void Write(Utility::C64FileWriter& inWriter) const;

    protected:
        // Written by every kind; the terminator alone carries version 0.
        static constexpr unsigned short CurrentFileVersion = 1;

    private:
        Type m_Type;
    };
}
