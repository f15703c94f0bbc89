#pragma once
// The store's numbers in the runtime's service table: the cardfile
// services (20h-2Ch, 3Bh, 3Ch, 42h) and the file blocks (3Dh-40h). When a
// runtime starts, the store reports through its error box, asks for the
// password of a protected cardfile, and turns the card services' context
// numbers into its open cardfiles.
namespace tv::store {

void installStoreServices();

}  // namespace tv::store
