// libqx.so is the whole qxcore archive; this unit only gives the shared target a source of its own.
