// Sheet geometry: built here.
