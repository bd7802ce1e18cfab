/*
 * Extends the token stream with object names, by passing words that are not keywords to the name
 * resolvers.
 */
#include "remote/VTRTokenStream.h"

#include "remote/NameResolvers.h"

namespace remote {

VTRTokenStream::VTRTokenStream(io::SerialChannel* channel, const TokenVocabulary* vocabulary,
                               const NameResolvers* resolvers, int lineSize)
    : TokenStream(channel, vocabulary, lineSize), resolvers_(resolvers) {}

bool VTRTokenStream::ClassifyWord(const framework::EString& word, int& code,
                                  framework::NamedObject*& object) {
    // Without resolvers such a word stays unrecognized, as in the base tokenizer.
    if (!resolvers_) return false;
    code = resolvers_->Resolve(word, object);
    return code != 0;
}

} // namespace remote
