// A checker's byte frames: the type answer (and the acknowledgement it gets)
// and the mode acknowledgement.
#include "FuzzInput.h"

#include "comm/CheckerFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray frame = fuzz::bytes(data, size);
    frames::isModeAcknowledgement(frame);
    if (!frames::isTypeAnswer(frame))
        return 0;
    const QByteArray acknowledgement = frames::acknowledgementFor(frame);
    fuzz::require(acknowledgement.size() == 4 && acknowledgement.startsWith('\x02') &&
                  acknowledgement.endsWith('\x03'));
    const frames::CheckerType type = frames::interpretTypeAnswer(frame);
    fuzz::require(!type.text.isEmpty());
    fuzz::require(!type.threeLineMode.value_or(false) || type.modeCapable);
    return 0;
}
