// What the process does for its secrets before it reads any.
#pragma once

namespace orva {

// Keeps the codes, keys and opened texts of this process out of reach of a
// crash dump and of other processes: no core file (RLIMIT_CORE 0, soft and
// hard), not dumpable (which also refuses ptrace attach by other processes of
// the same user). SIGXFSZ is ignored, so a write past the file-size limit
// fails with EFBIG and a create ends as a failure instead of killing the
// window. Standard input, output and error, where closed, are opened on
// /dev/null, so that no file or socket opened later takes their place.
// Best effort: a refusal by the system changes nothing else.
void harden_process() noexcept;

}  // namespace orva
