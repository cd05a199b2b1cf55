#pragma once

// Fills the foundation's server-transfer seam with this module's HTTP transfers. Call once at
// program start, before foundation code uploads or downloads anything.
void Data_InstallServerTransfer();
