/*
 * One atomic exchange settles which thread answers an upload.
 */
#include "core/lan/upload_answer.h"

#include "core/lan/server_utils.h"

namespace qm {

void UploadAnswer::answerPlaced() {
    Answerer expected = Answerer::undecided;
    if (answerer_.compare_exchange_strong(expected, Answerer::disk)) ServerUtils::responseJson(*exchange_, 200);
}

bool UploadAnswer::take() {
    Answerer expected = Answerer::undecided;
    // A failed exchange leaves the present holder in `expected`, so repeated calls by the
    // application thread stay true.
    return answerer_.compare_exchange_strong(expected, Answerer::application) || expected == Answerer::application;
}

}  // namespace qm
