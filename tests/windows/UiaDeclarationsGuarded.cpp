// Compiles the UI Automation declarations that patches/juce-mingw.patch adds for MinGW-w64 12 the way JUCE's
// gui_basics module includes them: after today's headers, and (TARNGLOAM_NEWER_MINGW) after headers
// that declare the same names, as a later MinGW-w64 will. Either way the code using them must build.
#include <windows.h>
#include <uiautomation.h>

#ifdef TARNGLOAM_NEWER_MINGW
// What a MinGW-w64 that has them declares, in its own spelling.
#define __ISelectionProvider2_INTERFACE_DEFINED__
MIDL_INTERFACE ("14f68475-ee1c-44f6-a869-d239381f0fe7")
ISelectionProvider2 : public ISelectionProvider
{
    virtual HRESULT STDMETHODCALLTYPE get_ItemCount (int* retVal) = 0;
};
enum CaretPosition
{
    CaretPosition_Unknown = 0,
    CaretPosition_EndOfLine = 1,
    CaretPosition_BeginningOfLine = 2
};
#define UIA_IsReadOnlyAttributeId (40015)
#define UIA_CaretPositionAttributeId (40038)
#endif

#include "juce_UIADeclarations_mingw.h"

namespace juce
{
// The names as JUCE's text provider uses them, inside its namespace.
int textAttribute (int attributeId, bool atLineStart, ISelectionProvider2* selection)
{
    int count = 0;
    if (selection != nullptr)
        selection->get_ItemCount (&count);

    switch (attributeId)
    {
        case UIA_IsReadOnlyAttributeId:    return count;
        case UIA_CaretPositionAttributeId: return atLineStart ? CaretPosition_BeginningOfLine : CaretPosition_EndOfLine;
        default:                           return CaretPosition_Unknown;
    }
}
} // namespace juce
