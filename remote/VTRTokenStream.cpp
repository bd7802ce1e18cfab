/*
 * Extends word recognition to object names: a word the vocabulary does not know is passed to the
 * resolvers.
 */
#include "remote/VTRTokenStream.h"

#include "remote/NameResolvers.h"

namespace remote {

VTRTokenStream::VTRTokenStream(SerialChannel* channel, const TokenVocabulary* vocabulary,
                               const NameResolvers* resolvers, int lineSize)
    : TokenStream(channel, vocabulary, lineSize), resolvers_(resolvers) {}

bool VTRTokenStream::ClassifyWord(const EString& word, int& code, NamedObject*& object) {
    if (!resolvers_) return false;
    // Code 0 means no name matched; the word then ends up unrecognized.
    code = resolvers_->Resolve(word, object);
    return code != 0;
}

} // namespace remote
