/*
 * Takes the text form's verbosity from the SDK's current log setting.
 */
#include "sdk/core/SerializeBase.h"

#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {

std::string SerializeBase::ToString() const { return Render(QarnSDK::IsVerboseLog()); }

}  // namespace com::qarn::sdk
