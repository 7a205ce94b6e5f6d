// Why an open did not produce the working configuration.
#pragma once

namespace orva {

enum class OpenError {
    KeyDidNotFit,  // the authentication tag did not verify
    NotFound,      // reading the vault file failed
    Damaged,       // the vault file cannot hold salt and nonce (or is absurdly large)
};

}  // namespace orva
