#pragma once

// An editable copy of one piece of song data that can be written back to where it came from.
namespace Editor
{
    class IDataSource
    {
    public:
        virtual ~IDataSource() = default;

        virtual int GetSize() const = 0;
        virtual bool PushDataToSource() = 0;
    };
}
