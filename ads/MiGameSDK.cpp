/*
 * Builds the single wrapper in a function-local static, which C++ initialises once.
 */
#include "ads/MiGameSDK.h"

MiGameSDK& MiGameSDK::Instance() {
  static MiGameSDK* _ince = new MiGameSDK();
  return *_ince;
}
