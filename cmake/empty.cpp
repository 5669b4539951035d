// placeholder for a folder whose modules have not landed yet
