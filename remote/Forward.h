// Forward declarations of the remote library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace remote {
class CommandTable;
class NameResolvers;
class TokenStream;
class TokenVocabulary;
class VTRProtocol;
} // namespace remote
