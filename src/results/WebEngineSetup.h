#pragma once

namespace quorvel {

// Settles how the web engine behind the results page and the links window
// runs; must be called before the application object exists.
//
// The pages are plain documents, so the engine draws them in software: no
// GL driver is loaded at start-up (the engine would otherwise open a GL
// context with the application, tens of megabytes with a software
// rasteriser, before any page is asked for) and no GPU work runs later.
// The renderer keeps its sandbox wherever the engine can run one.
void prepareWebEngine();

// Whether prepareWebEngine ran in this process: the engine must not start
// otherwise.
bool webEnginePrepared();

} // namespace quorvel
