// VTRTokenStream: the token stream of a protocol connection, which also
// recognizes the names of the instrument's objects.
#pragma once

#include "remote/TokenStream.h"

namespace remote {

class NameResolvers;

class VTRTokenStream : public TokenStream {
public:
    static constexpr int kLineSize = 200;

    // `resolvers` may be null (no object names).
    VTRTokenStream(io::SerialChannel* channel, const TokenVocabulary* vocabulary,
                   const NameResolvers* resolvers, int lineSize = kLineSize);

protected:
    bool ClassifyWord(const framework::EString& word, int& code,
                      framework::NamedObject*& object) override;

private:
    const NameResolvers* resolvers_;
};

} // namespace remote
