// The open and create requests of the window: safe outcomes as Status values.
#include "app/requests.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "safe/operations.hpp"

namespace orva {

Status open_request(std::string_view code) {
    OpenResult result = open_safe(code);
    if (auto* text = std::get_if<SecretText>(&result)) {
        return Opened{std::move(*text)};
    }
    OpenError error = std::get<OpenError>(result);
    if (error == OpenError::KeyDidNotFit) {
        return Refused{};
    }
    return OpenFailed{error};
}

Status create_request(std::string_view new_code) {
    if (new_code.empty()) {
        return NeedNewCode{};  // nothing drawn, derived or written
    }
    std::optional<std::uint64_t> written = create_safe(new_code);
    if (!written) {
        return CreateFailed{};
    }
    return Created{*written};
}

}  // namespace orva
